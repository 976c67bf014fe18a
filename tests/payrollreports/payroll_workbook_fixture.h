#pragma once
// A payroll of March 2024 on the test database for the workbooks filled from
// it: a template folder of the test, helpers for pay rows, hours rows and
// allowances, and the open payroll positioned as the payroll window has it.

#include "annual_fixture.h"

#include "core/settings.h"
#include "office/workbook.h"
#include "office/zip_archive.h"

#include <QDir>

namespace kovra::test {

class PayrollWorkbookTest : public PayrollPrintTest {
protected:
    void SetUp() override
    {
        PayrollPrintTest::SetUp();
        ASSERT_TRUE(templates.isValid());
        core::Settings::instance().setValue(QStringLiteral("folders.templates"), templates.path());
        // The payroll years come from the months' parameters.
        db().exec(data::Sql("insert into pl_mpar (godina, mes, godmes, denovi, casovi) values (2024, '03', '2024-03', 31, 168)"));
    }
    void TearDown() override
    {
        core::Settings::instance().setValue(QStringLiteral("folders.templates"), QString());
        PayrollPrintTest::TearDown();
    }

    static QString vrskaOf(int mes, const QString& kroz = QStringLiteral("1"))
    {
        return QStringLiteral("1#1#2024#%1#%2").arg(mes, 2, 10, QLatin1Char('0')).arg(kroz);
    }
    // A payroll header of 2024.
    void month(int mes, const QString& kroz = QStringLiteral("1"), const QString& obvrska = QStringLiteral("101"),
               int aktiven = 1)
    {
        header(vrskaOf(mes, kroz), 2024, QStringLiteral("%1").arg(mes, 2, 10, QLatin1Char('0')), obvrska, kroz);
        if (aktiven != 1)
            db().exec(data::Sql("update plata1 set aktiven=? where vrska=?", {aktiven, vrskaOf(mes, kroz)}));
    }
    // A pay row (and, with hours, its plata5 row) of payroll `vrska`.
    void row(const QString& vrska, int sifra, const QString& brpri, const QVariantMap& amounts,
             const QVariantMap& hours = {})
    {
        const QString csifra = QStringLiteral("1#1#%1").arg(sifra);
        const QString vrska2 = vrska + QStringLiteral("#%1#%2").arg(sifra).arg(brpri);
        const QString godmes = vrska.section(u'#', 2, 2) + u'-' + vrska.section(u'#', 3, 3);
        QVariantMap r{{"knig", Knig},     {"client", Client}, {"godina", 2024},       {"vrska", vrska},
                      {"godmes", godmes}, {"sifra", sifra},   {"csifra", csifra},     {"brpri", brpri},
                      {"vrska2", vrska2}};
        r.insert(amounts);
        insert(QStringLiteral("plata2"), r);
        if (hours.isEmpty())
            return;
        QVariantMap h{{"knig", Knig},   {"client", Client}, {"godina", 2024}, {"vrska", vrska},
                      {"vrska2", vrska2}, {"sifra", sifra}, {"csifra", csifra}, {"brpri", brpri},
                      {"mes", vrska.section(u'#', 3, 3)}};
        h.insert(hours);
        insert(QStringLiteral("plata5"), h);
    }
    // An allowance of a pay row under kind `broj` with form column `f1`.
    void allowance(const QString& vrska, int broj, int f1, int sifra, const QString& brpri, qint64 iznos)
    {
        const QString vrska2 = vrska + QStringLiteral("#%1").arg(broj);
        if (!db().scalar(data::Sql("select count(*) from pl_dodatok1 where vrska2=?", {vrska2})).toInt())
            insert(QStringLiteral("pl_dodatok1"), {{"knig", Knig}, {"client", Client}, {"godina", 2024}, {"vrska", vrska},
                                                   {"broj", broj}, {"vrska2", vrska2}, {"f1", f1}});
        insert(QStringLiteral("pl_dodatok2"), {{"knig", Knig}, {"client", Client}, {"godina", 2024}, {"vrska", vrska},
                                               {"vrska2", vrska2}, {"sifra", sifra},
                                               {"csifra", QStringLiteral("1#1#%1").arg(sifra)}, {"brpri", brpri},
                                               {"iznos", iznos}});
    }
    // The payroll `vrska` open as the payroll window has it.
    void open(const QString& vrska)
    {
        for (data::Query* q : {&payroll.Qpl_rab, &payroll.Qpl_god})
            if (!q->isActive())
                q->open();
        payroll.Qpl_god.locate(QStringLiteral("godina"), 2024);
        if (!payroll.Qplata1.isActive())
            payroll.Qplata1.open();
        payroll.Qplata1.refresh();
        ASSERT_TRUE(payroll.Qplata1.locate(QStringLiteral("vrska"), vrska));
        for (data::Query* q : {&payroll.Qpl_mpar, &payroll.Qplata2, &payroll.Qplata5})
            if (!q->isActive())
                q->open();
    }
    QString templateDir(const QString& sub) const
    {
        QDir(templates.path()).mkpath(sub);
        return QDir(templates.path()).filePath(sub);
    }
    static QString sheetXml(const QString& path)
    {
        return QString::fromUtf8(office::ZipArchive::read(path).entry(QStringLiteral("xl/worksheets/sheet1.xml")));
    }

    QTemporaryDir templates;
};

} // namespace kovra::test
