// A transaction as an object: it begins when constructed and rolls back in its
// destructor unless committed, so no path out of a scope leaves it open.
//
//   Transaction transaction(Transaction::on(connection));
//   ... statements ...
//   transaction.commit();
//
// The rollback path never throws. rollBack() answers the rollback's own error
// for a caller that reports it with the error that made it roll back; the
// destructor's rollback runs while another error unwinds the scope, and that
// error is the one reported.
#pragma once

#include <QString>

#include <functional>

namespace cv::db {

class Connection;

class Transaction {
public:
    struct Steps {
        std::function<void()> begin;
        std::function<void()> commit;
        std::function<void()> rollBack;
    };

    // Runs steps.begin; throws what it throws (then nothing is open).
    explicit Transaction(Steps steps);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Throws what steps.commit throws; the transaction stays open then, and
    // rolls back like any other.
    void commit();
    // Rolls back now, once; empty when it went well, else why it failed.
    QString rollBack() noexcept;

    // BEGIN, COMMIT and ROLLBACK on `connection`.
    static Steps on(Connection& connection);

private:
    Steps m_steps;
    bool m_open = false;
};

} // namespace cv::db
