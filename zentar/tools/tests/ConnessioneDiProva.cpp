/*
 * Opens a QODBC connection to "Zentar" under its own name, separate from the programs'
 * connections, and reports an open failure as a test failure. esegui and numero run statements on
 * it. The destructor closes it and drops the handle before removing the named connection.
 */
#include "ConnessioneDiProva.h"

#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

ConnessioneDiProva::ConnessioneDiProva()
{
    db_ = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), kNome);
    db_.setDatabaseName(QStringLiteral("Zentar"));
    EXPECT_TRUE(db_.open()) << db_.lastError().text().toStdString();
}

ConnessioneDiProva::~ConnessioneDiProva()
{
    db_.close();
    // Releases the member's handle so that removeDatabase finds no connection still in use.
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(kNome);
}

bool ConnessioneDiProva::esegui(const QString& statement)
{
    QSqlQuery query(db_);
    const bool fatto = query.exec(statement);
    EXPECT_TRUE(fatto) << statement.toStdString() << ": " << query.lastError().text().toStdString();
    return fatto;
}

int ConnessioneDiProva::numero(const QString& statement)
{
    QSqlQuery query(db_);
    // Both a failed statement and one returning no rows give -1.
    return query.exec(statement) && query.next() ? query.value(0).toInt() : -1;
}
