/*
 * Produces a partner's contract in three steps that the caller chains: layOut gathers the data and
 * prepares the pages, pdfPath makes the folder and names the file, and file writes the PDF and
 * registers it. Two years are in play: the input's year goes into the contract text and the file
 * name, the session's year into the archive folder, the archive mark and the register entry.
 */
#include "money/contractprint.h"

#include "books/archive.h"
#include "core/errors.h"
#include "data/sql.h"
#include "office/filenames.h"
#include "report/datasource.h"
#include "report/exports.h"
#include "report/layout.h"
#include "report/report.h"

#include <QDir>
#include <QFileInfo>

namespace kovra::money {

using data::Sql;

// Pads the number to at least four digits and cuts nothing off: year 2025 with number 37 gives
// "Dogovor_2025 0037.pdf", and number 12345 keeps its five digits.
QString contractFileName(int year, int archiveNumber)
{
    return QStringLiteral("Dogovor_%1 %2.pdf").arg(year).arg(archiveNumber, 4, 10, QLatin1Char('0'));
}

ContractPrint::ContractPrint(data::Connection& conn, data::Session session) : m_conn(conn), m_session(std::move(session))
{
}

report::PreparedReport ContractPrint::layOut(const ContractInput& in)
{
    auto rec = std::make_shared<report::ScratchRow>();
    // The first five names stand in the column order of the firmi query, which fills them by
    // index; the last two come from clients. Blanking them first leaves empty text in the contract
    // when a row is not found.
    const char* partner[] = {"fir_ime", "fir_adresa", "fir_mesto", "fir_post", "odgovoren", "cl_ime", "cl_mesto"};
    for (const char* f : partner)
        rec->set(QLatin1String(f), QString());
    {
        data::ResultSet p = m_conn.query(Sql(
            "select fir_ime, fir_adresa, fir_mesto, fir_post, odgovoren from firmi where cfirma=?", {m_session.cfirma(in.firma)}));
        while (p.next())
            for (int i = 0; i < 5; ++i)
                rec->set(QLatin1String(partner[i]), p.value(i).toString());
    }
    data::ResultSet c = m_conn.query(Sql("select cl_ime, cl_mesto, logo3 from clients where (knig=?) and (client=?)",
                                         {m_session.knig, m_session.client}));
    QString logo3;
    // The stamp's path is trimmed here because it is tested for emptiness and used as a file name
    // below.
    while (c.next()) {
        rec->set(QStringLiteral("cl_ime"), c.value(0).toString());
        rec->set(QStringLiteral("cl_mesto"), c.value(1).toString());
        logo3 = c.value(2).toString().trimmed();
    }
    const QString year = QString::number(in.year);
    rec->set(QStringLiteral("opis1"), year);
    rec->set(QStringLiteral("opis2"), in.dateText);
    rec->set(QStringLiteral("opis5"), in.dateText);
    rec->set(QStringLiteral("opis11"), QStringLiteral("Овој договор има важност 12 месеци и стапува на сила почнувајки од "));
    rec->set(QStringLiteral("opis12"), QStringLiteral("01.01.") + year + QStringLiteral(" заклучно со 31.12.") + year);
    // Number 37 in session year 2025 gives "0307-37/25"; the year is padded, so 2005 ends in "05".
    rec->set(QStringLiteral("celarhivski"), kContractBook + u'-' + QString::number(in.archiveNumber) + u'/' +
                                                QStringLiteral("%1").arg(m_session.godina % 100, 2, 10, QLatin1Char('0')));
    // Three conditions must hold: a stamp was asked for, the client has a path, and the file
    // exists. Otherwise the flag is 0 and the path blank, so the two values agree.
    const bool stamp = in.stamp && !logo3.isEmpty() && QFileInfo::exists(logo3);
    rec->set(QStringLiteral("ima2"), stamp ? 1 : 0);
    rec->set(QStringLiteral("logo3"), stamp ? logo3 : QString());
    rec->set(QStringLiteral("licenca1"), in.licenca1);
    rec->set(QStringLiteral("licenca2"), in.licenca2);
    rec->set(QStringLiteral("licenca3"), in.licenca3);
    report::Report rep = report::Report::fromFile(report::Layout::filePath(QStringLiteral("money/frxRDogKovra.xml")));
    rep.bind(QStringLiteral("dog"), rec);
    return rep.prepare();
}

QString ContractPrint::pdfPath(const ContractInput& in)
{
    const QString root = books::ensureArchiveRoot(m_conn, m_session);
    const QString folder = books::kindFolder(root, m_session.godina, kContractBook);
    // mkpath also succeeds when the folder is already there, so a failure here means it could not
    // be made.
    if (!QDir().mkpath(folder))
        throw core::FileError(QStringLiteral("Не може да се создаде папката ") + folder);
    return office::pathUnder(folder, contractFileName(in.year, in.archiveNumber));
}

// The PDF is written first, so a failed export throws before the register is touched. Any status
// other than Added leaves registered false, with the PDF written all the same.
ContractPrint::Filed ContractPrint::file(const report::PreparedReport& pages, const QString& pdf, const ContractInput& in)
{
    Filed f;
    if (!report::exportPdf(pages, pdf))
        throw core::FileError(QStringLiteral("Не може да се запише ") + pdf);
    f.pdf = pdf;
    books::DocumentEntry e;
    e.year = m_session.godina;
    e.kind = kContractBook;
    e.number = in.archiveNumber;
    e.data = in.date;
    e.opis = QStringLiteral("Договор за Kovra");
    e.firma = in.firma;
    e.folderdok = pdf;
    f.registered = books::registerDocument(m_conn, m_session, e) == books::EntryStatus::Added;
    return f;
}

} // namespace kovra::money
