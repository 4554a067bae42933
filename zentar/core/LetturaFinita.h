#pragma once
// Ends a read once its rows are taken: an open SELECT would keep SQLite's read lock while the
// program waits on a terminal, and other programs on the same file could not write.

#include <QSqlQuery>

namespace zentar {

class LetturaFinita {
public:
    explicit LetturaFinita(QSqlQuery& query) : query_(query) {}
    ~LetturaFinita() { query_.finish(); }
    LetturaFinita(const LetturaFinita&) = delete;
    LetturaFinita& operator=(const LetturaFinita&) = delete;

private:
    QSqlQuery& query_;
};

}  // namespace zentar
