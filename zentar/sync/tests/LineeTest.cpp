// How a download splits the terminals into links collected side by side.
#include <gtest/gtest.h>

#include <QSqlField>

#include "Linee.h"

using namespace zentar;

namespace {

struct Riga {
    int codice;
    int porta;
    int modalita;
    bool modem;
    const char* scatola;
};

QSqlRecord record(const Riga& r)
{
    QSqlRecord record;
    const auto campo = [&](const char* nome, const QVariant& valore) {
        QSqlField f(QString::fromLatin1(nome), valore.metaType());
        f.setValue(valore);
        record.append(f);
    };
    campo("Codice", r.codice);
    campo("Portacom", r.porta);
    campo("Modalita_col", r.modalita);
    campo("Modem", r.modem);
    campo("Indiriz_lanbrick", QString::fromLatin1(r.scatola));
    return record;
}

}  // namespace

TEST(Linee, TerminalsOnOnePortNumberAreOneLinkAndEachBoxIsOneOfItsOwn)
{
    // Asked for in this order: a box's two terminals apart, a bus, a modem and a relay sharing
    // COM4 with a direct line, two boxes on one UDP port number.
    const std::vector<Riga> righe{
        {.codice = 5, .porta = 8499, .modalita = 6, .modem = false, .scatola = "127.0.0.2 "},
        {.codice = 1, .porta = 3, .modalita = 1, .modem = false, .scatola = ""},
        {.codice = 2, .porta = 4, .modalita = 3, .modem = true, .scatola = ""},
        {.codice = 6, .porta = 8499, .modalita = 6, .modem = false, .scatola = "127.0.0.3"},
        {.codice = 3, .porta = 3, .modalita = 1, .modem = false, .scatola = ""},
        {.codice = 7, .porta = 8499, .modalita = 6, .modem = false, .scatola = "127.0.0.2"},
        {.codice = 4, .porta = 4, .modalita = 4, .modem = false, .scatola = ""},
        // A modem row whose mode says 6 is a modem line: Modem alone decides.
        {.codice = 8, .porta = 4, .modalita = 6, .modem = true, .scatola = "127.0.0.9"},
    };
    std::vector<QSqlRecord> records;
    for (const Riga& r : righe)
        records.push_back(record(r));

    const std::vector<Linea> linee = LineeDi(records);
    ASSERT_EQ(linee.size(), 4u);
    EXPECT_EQ(linee[0].nome, "network box 127.0.0.2:8499");
    EXPECT_EQ(linee[0].codici, (std::vector<int>{5, 7}));
    EXPECT_EQ(linee[0].portaUdp, 8499);
    EXPECT_EQ(linee[1].nome, "COM3");
    EXPECT_EQ(linee[1].codici, (std::vector<int>{1, 3}));
    EXPECT_EQ(linee[1].portaUdp, std::nullopt);
    EXPECT_EQ(linee[2].nome, "COM4");
    EXPECT_EQ(linee[2].codici, (std::vector<int>{2, 4, 8}));
    EXPECT_EQ(linee[3].nome, "network box 127.0.0.3:8499");
    EXPECT_EQ(linee[3].codici, (std::vector<int>{6}));
    EXPECT_EQ(linee[3].portaUdp, 8499);
}
