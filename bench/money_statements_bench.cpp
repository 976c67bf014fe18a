// Importing and matching a bank statement of 10,000 lines (fixed-width text
// layout) against 5,000 partners and 200 scheme rules: the scheme's lists
// read, the partners read, the file read, every line given its partner and
// account as it is filled and saved. The best of 5 runs.
// Usage: KOVRA_BENCH_PORT=<loopback port> money_statements_bench
//    or: KOVRA_BENCH_SOCKET=/path/mysqld.sock money_statements_bench
#include "bench_server.h"
#include "core/codepage.h"
#include "data/sql.h"
#include "money/statement_import.h"
#include "money/statement_lines.h"
#include "money/statements.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace kovra;

namespace {

constexpr int Lines = 10000;
constexpr int Partners = 5000;
constexpr int Rules = 200;
const QString kAccount = QStringLiteral("300000000012345");

// Partner 7 gets 210000000000007, always 15 digits. The partner rows and the statement file both
// call this, so a line's account can be found among the partners.
QString partnerAccount(int i) { return QStringLiteral("2100%1").arg(i, 11, 10, QLatin1Char('0')); }

// The same book, client and group numbers are written into the seeded firmi and ak2 rows; change
// them together.
data::Session session()
{
    data::Session s;
    s.knig = 1;
    s.client = 1;
    s.godina = 2025;
    s.grupaf = 1;
    return s;
}

void seed(data::Connection& c)
{
    c.exec(QStringLiteral("insert into knig (knig) values (1)"));
    // Partners must stay a multiple of this, since the inner loop always adds a full batch: 5,000
    // partners make five inserts of 1,000 rows.
    const int batch = 1000;
    for (int from = 1; from <= Partners; from += batch) {
        data::Sql rows("insert into firmi (knig, grupaf, kn_fgr, cfirma, firma, fir_ime, fir_smetka1, plice, raskonto) values ");
        // Every seventh partner has plice set, and every fiftieth has the account 2209 in
        // raskonto.
        for (int i = from; i < from + batch; ++i)
            rows += data::Sql(QByteArray(i == from ? "" : ",") + "(1,1,'1#1',?,?,?,?,?,?)",
                              {QStringLiteral("1#1#%1").arg(i), i, QStringLiteral("Партнер %1").arg(i), partnerAccount(i),
                               i % 7 == 0 ? 1 : 0, i % 50 == 0 ? QStringLiteral("2209") : QString()});
        c.exec(rows);
    }
    // Account rules, payment codes, references and keywords.
    data::Sql rules("insert into ak2 (knig, vidkn, id, mag2, zadolz, dolguva, pobaruva, firma) values ");
    for (int i = 0; i < Rules; ++i) {
        QString mag2, zadolz;
        // Four kinds of rule take turns, 50 of each. Rule 0 has an account, rule 1 the code 101,
        // rule 2 the code 102 together with REFER0002, and rule 3 the text ZAKUP3 MART.
        switch (i % 4) {
        case 0: zadolz = QStringLiteral("2200%1").arg(90000000000LL + i); break;
        case 1: mag2 = QString::number(100 + i); break;
        case 2: mag2 = QString::number(100 + i); zadolz = QStringLiteral("REFER%1").arg(i, 4, 10, QLatin1Char('0')); break;
        default: zadolz = QStringLiteral("ZAKUP%1 MART").arg(i); break;
        }
        // Rules with both a code and a reference also name a partner, one above the rule's index:
        // rule 2 names partner 3.
        rules += data::Sql(QByteArray(i == 0 ? "" : ",") + "(1,'IZV','*',?,?,'4400','7400',?)",
                           {mag2, zadolz, i % 4 == 2 ? QString::number(1 + i) : QString()});
    }
    c.exec(rules);
}

// A fixed-width line of `width` in CP1251: every value at its positions
// (from 1).
QByteArray fixed(std::initializer_list<std::pair<int, QString>> fields, int width)
{
    QString line(width, u' ');
    // Positions count from 1, hence the minus one. Replacing as many characters as the value has
    // keeps the later fields in place; a value running past the end would lengthen the line.
    for (const auto& [from, value] : fields)
        line.replace(from - 1, value.size(), value);
    // Converted after the layout is done: CP1251 uses one byte per Cyrillic letter, so character
    // positions are byte positions in the file too.
    return core::toCodepage(line, core::Codepage::Cp1251);
}

void writeStatement(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(fixed({{1, QStringLiteral("1")}, {2, QStringLiteral("20250305")}, {10, kAccount}, {108, QStringLiteral("001")}}, 110)
            + "\r\n");
    for (int i = 0; i < Lines; ++i) {
        // Two lines in three are incoming; the amount goes into one of the two amount fields and
        // zeros into the other.
        const bool in = i % 3 != 0;
        const QString amount = QStringLiteral("%1").arg(100 + i % 5000, 14, 10, QLatin1Char('0'));
        const QString zero(14, u'0');
        // Every other line a partner's account; others known to no partner.
        const QString counter = i % 2 == 0 ? partnerAccount(1 + i % Partners) : QStringLiteral("2200%1").arg(90000000000LL + i % 400);
        // Codes run from 100 to 399, while the rules hold codes between 101 and 298, so part of
        // the lines meet no code rule.
        const QString code = QString::number(100 + i % 300);
        const QString reference = i % 5 == 0 ? QStringLiteral("REFER%1 %2").arg(i % Rules, 4, 10, QLatin1Char('0')).arg(i) : QString();
        f.write(fixed({{1, QStringLiteral("2")}, {2, counter}, {17, QStringLiteral("Налогодавач %1").arg(i)},
                       {77, in ? zero : amount}, {91, in ? amount : zero}, {106, code},
                       {109, QStringLiteral("ZAKUP%1 MART 2025").arg(i % Rules)}, {190, reference}, {216, reference}},
                      240)
                + "\r\n");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    auto conn = bench::schemaDatabase(QStringLiteral("kovra_bench_statements"));
    if (!conn)
        return 2;
    seed(*conn);
    QTemporaryDir dir;
    writeStatement(QDir(dir.path()).filePath(QStringLiteral("TTK_0305.txt")));

    money::StatementTables tables;
    money::StatementScheme scheme(*conn, [] { return session(); });
    money::StatementPartners partners(*conn, [] { return session(); });
    // Built over the same tables the import fills, which is how lines get their partner and
    // account during import.run.
    money::StatementLineRules rules(tables, partners);
    money::StatementImport import(tables);
    int orphans = 0;
    double cpu = 0;
    // The order matters: the scheme is reopened before its accounts and rules are read, and rules
    // and partners are in place before the import fills the lines. cpu is overwritten in each run,
    // so the printed processor time is that of the last run, not of the best one.
    const double ms = bench::best(5, [&] {
        const double cpuFrom = bench::cpuMs();
        scheme.reopen();
        tables.setOfficialAccounts(scheme.officialAccounts());
        rules.rules = money::StatementLineRules::rulesOf(scheme.Qak2);
        partners.load();
        orphans = import.run(dir.path());
        cpu = bench::cpuMs() - cpuFrom;
    });
    // Counted after the timing, from the lines the last run left; adding a comparison adds 1 for a
    // match and 0 otherwise.
    int withPartner = 0, withAccount = 0;
    data::Dataset& t = tables.Mizvod2;
    for (int r = 0; r < t.rowCount(); ++r) {
        withPartner += t.valueAt(r, t.fieldByName(QStringLiteral("firma"))->index()).toInt() > 0;
        withAccount += !t.valueAt(r, t.fieldByName(QStringLiteral("konto"))->index()).toString().isEmpty();
    }
    std::printf("statement of %d lines, %d partners, %d rules: best of 5 %.0f ms (%.0f ms processor of this process)\n",
                t.rowCount(), Partners, int(rules.rules.size()), ms, cpu);
    if (qEnvironmentVariableIsSet("KOVRA_BENCH_DUMP"))
        for (int r = 0; r < 12; ++r) {
            QStringList cols;
            for (const char* c : {"red", "smetka2", "firma", "sifra", "dolguva", "pobaruva", "konto", "zadolz"})
                cols << t.valueAt(r, t.fieldByName(QLatin1String(c))->index()).toString();
            std::printf("%s\n", qPrintable(cols.join(u'|')));
        }
    std::printf("lines with a partner %d, with an account %d, without a header %d\n", withPartner, withAccount, orphans);
    // The table must hold exactly 10,000 lines after five imports, so lines piling up from run to
    // run would fail too. The match counts are printed but do not affect the result.
    return t.rowCount() == Lines ? 0 : 1;
}
