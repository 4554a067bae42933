// Storing a downloaded punch file, without a terminal: the local file is written by the test.
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>

#include "DatabaseFixture.h"
#include "ScaricoPRE.h"
#include "TracciatoRilevatore.h"

using namespace zentar;

// Each case is traced through RigheDelTesto: CRLF, a bare LF or a bare CR each end a line, a final
// end adds no empty line, an empty text gives no lines, and bytes above 127 are read as Latin-1.
TEST(RigheDelTesto, EveryLineEndEndsALineAndTheLastEndMakesNoEmptyLine)
{
    const struct {
        QByteArray testo;
        QStringList righe;
    } casi[] = {
        {"", {}},
        {"A\r\nB\r\n", {"A", "B"}},
        {"A\r\nB", {"A", "B"}},
        {"A\nB\rC\r\n", {"A", "B", "C"}},
        {"A\r\n\r\nB\r\n", {"A", "", "B"}},
        {"\r\n", {""}},
        {"caf\xE9\r\n", {QString::fromLatin1("caf\xE9")}},
    };
    // The bytes are streamed with a failure, so the failing case shows up in the output.
    for (const auto& caso : casi)
        EXPECT_EQ(RigheDelTesto(caso.testo), caso.righe) << caso.testo.toStdString();
}

class ON_ENGINE(Salvataggio) : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        // A skipped or failed base SetUp leaves no database to fill, and the steps below would
        // only add failures.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Terminal 3 has its time at 0 for 6 characters and its direction at 6, but an empty badge
        // position, so a later save must ask for it.
        ASSERT_TRUE(db->tblRilevatori()->insertRecord(
            -1, terminalRow({{"Codice", 3}, {"Pos_Ora", "0"}, {"Len_Ora", "6"}, {"Pos_Verso", "6"},
                             {"Pos_Cartellino", ""}, {"Len_Cartellino", "8"}})));
        // The row is applied and selected before ScaricoPRE is built, because its constructor and
        // saves read the current terminal.
        db->ApplicaRilevatori();
        ASSERT_TRUE(db->VaiAlRilevatore(3));
        stato->CodiceTerminale = 3;
        // The local punch files are looked for in the program folder, where scrivi writes them.
        stato->CartellaPRE = programFolder.path();
        tracciato = std::make_unique<TracciatoRilevatore>(*db, dialogs);
        scarico = std::make_unique<ScaricoPRE>(*db, *stato, kavex, dialogs, *tracciato, orologio);
    }
    // Writes the named local file whole, as if it had just been downloaded.
    void scrivi(const char* nome, const QByteArray& testo)
    {
        QFile file(QDir(programFolder.path()).filePath(nome));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(testo);
    }

    // The fixed day gives the Data stored with each file row, 31/12/2015.
    FixedClock orologio{QDate(2015, 12, 31)};
    LibreriaKavex kavex;
    std::unique_ptr<TracciatoRilevatore> tracciato;
    std::unique_ptr<ScaricoPRE> scarico;
};

TEST_F(ON_ENGINE(Salvataggio), TheFileRowHoldsTheTextWithCRLFLineEndsAndItsOwnNumber)
{
    // The text has a bare LF and no final line end; the stored Blob must come back with CRLF after
    // every line, the last one included.
    scrivi("PRE51231", "081530000001234\nriga \xE9");
    ASSERT_TRUE(scarico->SalvaFile("PRE51231"));
    // Saving the same name twice is not refused: it makes a second row, and its ID follows the
    // first.
    ASSERT_TRUE(scarico->SalvaFile("PRE51231"));
    QSqlTableModel& tabella = *db->tblFile();
    ASSERT_EQ(tabella.rowCount(), 2);
    EXPECT_EQ(tabella.record(1).value("ID").toInt(), 2);
    EXPECT_EQ(tabella.record(1).value("Terminale").toInt(), 3);
    EXPECT_EQ(tabella.record(1).value("Data").toString(), "31/12/2015");
    EXPECT_EQ(tabella.record(1).value("Blob").toString(), QString::fromLatin1("081530000001234\r\nriga \xE9\r\n"));

    EXPECT_FALSE(scarico->SalvaFile("PRE51230")) << "no such local file";
    EXPECT_EQ(db->ContaFile(), 2);
}

// Collectors of other terminals store their files at the same time: a row of another terminal
// landing while this one is stored (put there by a trigger, as another program would) is no
// failure of this one.
TEST_F(ON_ENGINE(Salvataggio), AnotherTerminalsFileStoredMeanwhileIsNoFailure)
{
#if defined(ZENTAR_TEST_ENGINE_POSTGRESQL)
    // On PostgreSQL a row trigger needs a function. Both forms insert terminal 4's row with ID 1
    // right after terminal 3's row is inserted, as another collector would.
    const QStringList statements{
        QStringLiteral(R"(CREATE OR REPLACE FUNCTION zentar_prova_altro() RETURNS trigger AS $$ BEGIN
            INSERT INTO file ("ID", "Terminale", "Data", "NomeFile", "Blob") VALUES (1, 4, '31/12/2015', 'PRE51231', 'x');
            RETURN NULL; END $$ LANGUAGE plpgsql)"),
        QStringLiteral(R"(CREATE TRIGGER zentar_prova_altro AFTER INSERT ON file FOR EACH ROW
            WHEN (NEW."Terminale" = 3) EXECUTE FUNCTION zentar_prova_altro())")};
#else
    const QStringList statements{QStringLiteral(R"(CREATE TRIGGER zentar_prova_altro AFTER INSERT ON file
        WHEN NEW."Terminale" = 3 BEGIN
        INSERT INTO file ("ID", "Terminale", "Data", "NomeFile", "Blob") VALUES (1, 4, '31/12/2015', 'PRE51231', 'x');
        END)")};
#endif
    for (const QString& statement : statements) {
        QSqlQuery q(db->dbZentar());
        ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
    }
    scrivi("PRE51231", "081530000001234\r\n");
    EXPECT_TRUE(scarico->SalvaFile("PRE51231"));
    // The other terminal's row does not count against this save: both rows stay, and only one
    // belongs to terminal 3.
    EXPECT_EQ(db->ContaFile(), 2) << "this terminal's row and the other's";
    EXPECT_EQ(db->ContaFileDelTerminale(3), 1);
}

TEST_F(ON_ENGINE(Salvataggio), PunchesNeedASelectedTerminalAndEveryLayoutParameter)
{
    const QByteArray riga = "081530000001234\r\n";
    scrivi("PRE51231", riga);
    // An empty file yields no lines, so there is nothing to store and nothing to ask.
    scrivi("PRE51230", "");

    EXPECT_TRUE(scarico->SalvaTimbrature("PRE51230")) << "a file without lines";

    // The only answer queued declines the prompt for the missing badge position.
    dialogs.answers = {Answer::Cancel};
    EXPECT_FALSE(scarico->SalvaTimbrature("PRE51231")) << "the badge's position declined";

    // Without a selected terminal, the save fails before any layout prompt and stores nothing
    // under code 0.
    stato->CodiceTerminale = 0;
    dialogs.answers = {Answer::Ok};
    EXPECT_FALSE(scarico->SalvaTimbrature("PRE51231")) << "no terminal selected";
    EXPECT_TRUE(db->TimbratureDelGiorno(0, "31/12/2015").empty());
    EXPECT_EQ(dialogs.shown.size(), 1u) << "no terminal, no layout to ask for";

    stato->CodiceTerminale = 3;
    EXPECT_TRUE(scarico->SalvaTimbrature("PRE51231")) << "the default accepted now is stored";
    ASSERT_EQ(db->TimbratureDelGiorno(3, "31/12/2015").size(), 1u);
    // With the accepted default, the badge is characters 7 to 14 of "081530000001234" (after the
    // hhmmss 081530 and the direction 0), which gives 00001234 with Len_Cartellino 8.
    EXPECT_EQ(db->TimbratureDelGiorno(3, "31/12/2015")[0].Badge, "00001234");
    // The second dialog is the badge prompt just accepted.
    EXPECT_EQ(dialogs.shown.size(), 2u);
}
