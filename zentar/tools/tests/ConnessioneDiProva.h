#pragma once
// A connection of the test to the ODBC data source "Zentar", beside the programs' own.

#include <QSqlDatabase>
#include <QString>

class ConnessioneDiProva {
public:
    ConnessioneDiProva();
    ~ConnessioneDiProva();
    ConnessioneDiProva(const ConnessioneDiProva&) = delete;
    ConnessioneDiProva& operator=(const ConnessioneDiProva&) = delete;

    QSqlDatabase& db() { return db_; }
    // Runs the statement; a failure of the test when it fails.
    bool esegui(const QString& statement);
    // The first column of the first row, -1 when the statement fails.
    int numero(const QString& statement);

private:
    static constexpr const char* kNome = "zentar-test-controllo";
    QSqlDatabase db_;
};
