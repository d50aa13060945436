// The answers of all terminals of a cv_save_load run and what the database
// kept: saves by kind, refusals by message, save times, and the checks that
// nothing saved was lost, nothing applied twice, no row has two winners and
// every refusal is one of the procedures' own messages.
#pragma once

#include "LoadDatabase.h"
#include "Terminal.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

namespace cv::bench {

class SaveTally {
public:
    // One line of a terminal (Terminal::work's format).
    void add(const QString& line);

    // Compares the answers with what the database holds for the run `run`.
    void check(const LoadDatabase& database, const QString& run);

    // Prints the figures; true when nothing was lost, duplicated, won twice,
    // written though refused, or refused without a clear message.
    bool print(std::FILE* out) const;

    std::size_t saves() const { return m_times.size(); }

private:
    std::vector<double> m_times, m_savedTimes, m_refusedTimes, m_waits;
    std::vector<double> m_kindTimes[kSaveKinds];
    int m_saved[kSaveKinds] = {};
    int m_resent = 0;
    QSet<QString> m_documents;                   // keys of applications that went through
    QHash<int, QSet<int>> m_winners[kSaveKinds]; // target -> logins whose save went through
    QHash<int, QSet<int>> m_days;                // application -> days changed to
    QMap<QString, int> m_refusals;               // message, numbers masked -> count
    int m_reload = 0;
    QStringList m_unclear;
    int m_lostOf[kSaveKinds] = {};
    int m_lost = 0, m_duplicated = 0, m_doubleWinners = 0, m_phantoms = 0;
};

} // namespace cv::bench
