// One terminal of cv_save_load, in a process of its own: logged in as a demo
// user, it loads its list with each row's version, saves one document as
// the form does, and loads its list again after every answer, as the forms
// do after a save or a refusal. Doctors add applications (every tenth sent
// a second time with the same key, as after a lost answer) and change the
// days of their own newest pending ones; approvers race for the newest
// pending applications and the first pending operation applications,
// pharmacists for the first pending prescriptions.
#pragma once

#include "LoadDatabase.h"

#include <QString>
#include <QTextStream>

#include <memory>

namespace cv::bench {

// What one save did; the tally counts these.
enum class SaveKind { Apply, ChangeDays, ApproveMedication, Audit, ApproveOperation };
inline constexpr int kSaveKinds = 5;

class Terminal {
public:
    // `run` makes the save keys and the new applications' remarks of this
    // run its own.
    Terminal(const LoadDatabase& database, Role role, int login, int number, QString run);

    // Saves `saves` documents; one line per save on `out`: kind, login,
    // target, save key, milliseconds, resend (0/1), days written,
    // milliseconds waited for SQLite's write lock, the error (empty when
    // saved).
    void work(int saves, QTextStream& out);

    // The remark of a new application (what the tally finds it by).
    static QString remark(const QString& key) { return QStringLiteral("load ") + key; }

private:
    struct Save {
        SaveKind kind = SaveKind::Apply;
        QString statement;
        QString xml;
        int target = 0;
        int value = 0; // the days written, or the audit's operation (1 pass, 2 reject)
    };

    void reload();
    Save next(int i, const QString& key) const;
    Save apply(int i, const QString& key) const;
    Save changeDays(int i, const QString& key) const;
    Save approveMedication(int i, const QString& key) const;
    Save audit(int i, const QString& key) const;
    Save approveOperation(int i, const QString& key) const;
    QString send(const Save& save);

    const LoadDatabase& m_database;
    Role m_role;
    int m_login;
    int m_number;
    QString m_run;
    std::unique_ptr<db::Connection> m_connection;
    Rows m_rows; // the list as last loaded
};

} // namespace cv::bench
