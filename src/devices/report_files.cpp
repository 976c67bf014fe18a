// The command files and library commands of the register's reports and
// service operations, one per device kind. Nothing comes back from them.

#include "devices/receipt_files.h"

#include "core/codepage.h"

#include <QRandomGenerator>

namespace kovra::devices {

namespace {

// Joins the texts into one file body in code page 1251, and each text gets its own CR LF, the last
// one included. An empty list gives an empty body.
QByteArray lines(const QStringList& texts)
{
    QByteArray out;
    for (const QString& t : texts) {
        out += core::toCodepage(t, core::Codepage::Cp1251, true);
        out += "\r\n";
    }
    return out;
}

// For 5 March 2024 this gives 050324 and dashed gives 05-03-24. The short reports of the different
// kinds need one or the other, so the two are not interchangeable.
QString ddMMyy(const QDate& d) { return d.toString(QStringLiteral("ddMMyy")); }
QString dashed(const QDate& d) { return d.toString(QStringLiteral("dd-MM-yy")); }

// The one generator behind both sequence functions. It is built on first use with a random seed,
// so runs differ unless seedCommandSequence sets the seed.
QRandomGenerator& sequence()
{
    static QRandomGenerator gen(QRandomGenerator::global()->generate());
    return gen;
}

} // namespace

// Gives text such as "05-03-24 14:07:09". The callers put "=" or "-=" in front of it.
QString clockText(const QDateTime& now)
{
    return now.date().toString(QStringLiteral("dd-MM-yy")) + u' ' + now.time().toString(QStringLiteral("HH:mm:ss"));
}

// bounded(30u) yields 0 to 29, so the result runs from 45 to 74, the characters "-" to "J". That
// range matters because reportCommandFile writes the number as a single character at the head of a
// command.
int nextCommandSequence() { return 45 + int(sequence().bounded(30u)); }

// The same seed makes nextCommandSequence give the same series again, which makes the generated
// files repeatable.
void seedCommandSequence(quint32 seed) { sequence().seed(seed); }

// The amount keeps its sign, so -500 gives "F-500". The short report has no command here and comes
// back as an empty string, which callers have to tell apart from a real command.
QString libraryReportCommand(const ReportRequest& r)
{
    switch (r.what) {
    case RegisterReport::Daily:
        return QStringLiteral("E");
    case RegisterReport::Control:
        return QStringLiteral("E2");
    case RegisterReport::ServiceMoney:
        return QStringLiteral("F") + QString::number(r.amount);
    case RegisterReport::Clock:
        return u'=' + clockText(r.now);
    case RegisterReport::ShortReport:
        break;
    }
    return {};
}

// Chooses the file name and the command syntax by device kind, then by report. A default
// CommandFile comes back for an unknown kind or a report the kind has no command for. Only D12, DS
// and SY55 put seq into their commands; the others ignore it.
CommandFile reportCommandFile(const QString& kind, const ReportRequest& r, int seq)
{
    const QString amount = QString::number(r.amount);
    // The amount without its sign, for the kinds whose command itself tells money in from money
    // out.
    const QString m = QString::number(r.amount < 0 ? -r.amount : r.amount);
    const QString s = QString(QChar(seq));
    const QString tab = QStringLiteral("\t");
    auto file = [](const char* name, const QStringList& texts) {
        return CommandFile{QString::fromLatin1(name), lines(texts)};
    };
    // Both SY kinds: the short report as pf500.in for fiscal32.
    if (r.what == RegisterReport::ShortReport && kind.startsWith(u"SY"))
        return file("pf500.in", {QStringLiteral("[^0\t") + dashed(r.from) + tab + dashed(r.to) + tab});

    if (kind == u"S6" || kind == u"S7" || kind == u"SY") {
        switch (r.what) {
        case RegisterReport::Daily:
            return file("pf500.in", {QStringLiteral(".E")});
        case RegisterReport::Control:
            return file("pf500.in", {QStringLiteral("*E2")});
        case RegisterReport::ServiceMoney:
            return file("pf500.in", {QStringLiteral("*F") + amount});
        case RegisterReport::Clock:
            return file("pf500.in", {QStringLiteral("-=") + clockText(r.now)});
        case RegisterReport::ShortReport:
            return {};
        }
    }
    if (kind == u"D12" || kind == u"DS") {
        switch (r.what) {
        case RegisterReport::Daily:
            // With seq 45 the line is "-E1". The money and clock commands of these kinds start
            // with fixed characters instead of the sequence.
            return file("smetka.txt", {s + QStringLiteral("E1")});
        case RegisterReport::Control:
            return file("smetka.txt", {s + QStringLiteral("E3")});
        case RegisterReport::ServiceMoney:
            return file("smetka.txt", {QStringLiteral("*F") + amount});
        case RegisterReport::ShortReport:
            return file("smetka.txt", {s + u'O' + ddMMyy(r.from) + u',' + ddMMyy(r.to)});
        case RegisterReport::Clock:
            return file("smetka.txt", {QStringLiteral("-=") + clockText(r.now)});
        }
    }
    if (kind == u"SY55") {
        switch (r.what) {
        case RegisterReport::Daily:
            return file("pf500.in", {s + QStringLiteral("EZ") + tab});
        case RegisterReport::Control:
            return file("pf500.in", {s + QStringLiteral("EX") + tab});
        case RegisterReport::ServiceMoney:
            // The direction is in the command and the amount goes unsigned: 500 gives "(F0" with
            // 500, -500 gives "(F1" with 500. Zero takes the second form.
            return file("pf500.in", {r.amount > 0 ? QStringLiteral("(F0\t") + amount + tab
                                                   : QStringLiteral("(F1\t") + m + tab});
        case RegisterReport::Clock:
            return file("pf500.in", {QStringLiteral("-=") + clockText(r.now)});
        case RegisterReport::ShortReport:
            return {};
        }
    }
    if (kind == u"VD") {
        switch (r.what) {
        case RegisterReport::Daily:
            return file("Razvigorec.txt", {QStringLiteral("#Z")});
        case RegisterReport::Control:
            return file("Razvigorec.txt", {QStringLiteral("#X")});
        case RegisterReport::ServiceMoney:
            // The decimals are fixed text after the whole amount: 500 becomes "#I500.00" and -500
            // becomes "#O500.00".
            return file("Razvigorec.txt", {r.amount > 0 ? QStringLiteral("#I") + amount + QStringLiteral(".00")
                                                        : QStringLiteral("#O") + m + QStringLiteral(".00")});
        case RegisterReport::ShortReport:
            return file("Razvigorec.txt", {QStringLiteral("#P") + ddMMyy(r.from) + u';' + ddMMyy(r.to)});
        case RegisterReport::Clock:
            return file("Razvigorec.txt", {QStringLiteral("-=") + clockText(r.now)});
        }
    }
    if (kind == u"VS") {
        switch (r.what) {
        case RegisterReport::Daily:
            return file("smetka.in", {QStringLiteral(" E1"), QStringLiteral(" ?")});
        case RegisterReport::Control:
            return file("smetka.in", {QStringLiteral(" E3"), QStringLiteral(" ?")});
        case RegisterReport::ServiceMoney:
            // Three commands carry the same signed amount, so a change to how it is written has to
            // reach all three.
            return file("smetka.in", {QStringLiteral(" F") + amount, QStringLiteral("#5") + amount,
                                      QStringLiteral("%8") + amount});
        case RegisterReport::ShortReport:
            return file("smetka.in", {QStringLiteral("!O") + ddMMyy(r.from) + u',' + ddMMyy(r.to)});
        case RegisterReport::Clock:
            return {};
        }
    }
    return {};
}

} // namespace kovra::devices
