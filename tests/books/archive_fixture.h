#pragma once
// The archive register and the document store on the binary's test
// database: tenant 1, client 1 "Прв клиент", years 2024 and 2025 (the
// session's), an operator with the archive, finance and administrator
// rights on workstation "ws1", two partners and an employee. The store
// lives in a second database on the same server, made with the store's own
// schema and dropped at the end. Files go to a scratch folder per test.

#include "books/docstore.h"
#include "books/dm2_archive.h"
#include "data/sql.h"
#include "payroll/dm2_payroll.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "support/scenario.h"
#include "support/testdb.h"
#include "support/ui_harness.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovra::test {

// The store's database beside the binary's: made once, emptied per test.
inline QString storeDbName() { return dbName() + QStringLiteral("_store"); }

inline data::ConnectionParams storeParams()
{
    static bool made = false;
    if (!made) {
        books::applyDocStoreSchema(paramsFor(QString()), storeDbName());
        made = true;
        std::atexit([] {
            try {
                adminConnection()->exec(QByteArray("DROP DATABASE IF EXISTS ")
                                        + data::Connection::identifier(storeDbName()));
            } catch (...) {
            }
        });
    }
    return paramsFor(storeDbName());
}

// A record's link: origin code and family, key, group, partner and the
// first description line.
inline books::DocLink docLink(const QString& poteklo, const QString& poteklo2, const QString& vrska,
                              const QString& grupa, int firma = 0, const QString& opis1 = {})
{
    books::DocLink l;
    l.poteklo = poteklo;
    l.poteklo2 = poteklo2;
    l.vrska = vrska;
    l.grupa = grupa;
    l.firma = firma;
    l.opis1 = opis1;
    return l;
}

class ArchiveTest : public ::testing::Test {
protected:
    static constexpr int Godina = 2025;

    void SetUp() override
    {
        wipeTables();
        Scenario(db())
            .tenant(1)
            .client(1, QStringLiteral("Прв клиент"), {{"cl_mesto", QStringLiteral("Скопје")}})
            .year(2024, false)
            .year(Godina)
            .chartGroup("000")
            .partner(5, QStringLiteral("Алфа ДОО"), {{"fir_mesto", QStringLiteral("Битола")}})
            .partner(7, QStringLiteral("Бета ДООЕЛ"))
            .active(1, 2024)
            .active(1, Godina)
            .user(QStringLiteral("op1"), QStringLiteral("Архивар"), rights())
            .workstation(QStringLiteral("ws1"),
                         {{"user_id", "op1"}, {"lng", 0}, {"grupaf", 1}, {"grupak", "000"}, {"kcg", "1#1#2025"},
                          {"kn_fgr", "1#1"}, {"kn_cli", "1#1"}, {"podgrupa_kn", "10"}, {"kcgp", "1#1#2025#10"}});
        db().exec(data::Sql("insert into pl_rab (knig, client, kn_cli, sifra, csifra, ime, prezime, zbirno) values "
                            "(1, 1, '1#1', 3, '1#1#3', 'Ана', 'Петрова', 'ANA#PETROVA#')"));
        uiScope = std::make_unique<UiScope>();
        uiScope->dialogs().recordMessages();
        shell = std::make_unique<shell::Dm1Shell>();
        clients = std::make_unique<shell::Dm1Clients>(*shell);
        shell->openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        shell->clock = [] { return QDateTime(QDate(Godina, 3, 14), QTime(10, 0)); };
        shell->Qgod.open();
        shell->Qgod.locate(QStringLiteral("godina"), Godina);
        clients->Qclients.setParam(QStringLiteral("knig"), 1);
        clients->Qclients.open();
        clients->Qclients.locate(QStringLiteral("client"), 1);
        payroll = std::make_unique<payroll::Dm2Payroll>(db(), *shell, *clients);
        archive = std::make_unique<books::Dm2Archive>(db(), *shell, *payroll);
        archive->status = [this](const QString& t) { statusText = t; };
        ASSERT_TRUE(shell->activation.reopenDatasets(shell->session()).isEmpty());
        ASSERT_TRUE(files.isValid());
    }
    void TearDown() override
    {
        archive.reset();
        payroll.reset();
        clients.reset();
        shell.reset();
        uiScope.reset();
    }

    virtual QStringList rights() const { return {"f01", "f08", "f00"}; }

    // Another session of the same operator with other rights.
    void setRights(const QStringList& list)
    {
        db().exec(data::Sql("update users set f01=0, f08=0, f00=0 where user_id='op1'"));
        for (const QString& r : list)
            db().exec(QStringLiteral("update users set %1=1 where user_id='op1'").arg(r));
        EXPECT_TRUE(shell->activation.reopenDatasets(shell->session()).isEmpty());
    }

    // A file of `bytes` bytes in the scratch folder.
    QString file(const QString& name, qint64 bytes, char fill = 'x')
    {
        const QString path = QDir(files.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(int(bytes), fill));
        return path;
    }

    int entry(int year, const QString& kind, int number, const QString& opis = {}, const QString& folderdok = {},
              const QDate& data = {})
    {
        db().exec(data::Sql("insert into arhiva (knig, client, godina, kod_doks, arhivskibroj, opis, folderdok, data, "
                            "datapriem) values (1, 1, ?, ?, ?, ?, ?, ?, ?)",
                            {year, kind, number, opis, folderdok, data.isValid() ? data : QDate(year, 3, 1),
                             QDateTime(QDate(year, 3, 1), QTime(0, 0))}));
        return int(db().lastInsertId());
    }

    QVariant scalar(const QString& sql) { return db().scalar(sql); }
    QStringList messages() const { return uiScope->dialogs().texts(); }

    std::unique_ptr<UiScope> uiScope;
    std::unique_ptr<shell::Dm1Shell> shell;
    std::unique_ptr<shell::Dm1Clients> clients;
    std::unique_ptr<payroll::Dm2Payroll> payroll;
    std::unique_ptr<books::Dm2Archive> archive;
    QString statusText;
    QTemporaryDir files;
};

} // namespace kovra::test
