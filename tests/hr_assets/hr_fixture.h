/*
 * Gives each test a freshly wiped database with one client and two document kinds, plus two
 * folders on disk that vanish with the fixture. Derived fixtures call this SetUp first and then
 * add their own employees, workstation and windows. The archive root is stored in the client row,
 * so code that looks it up there lands in the temporary folder.
 */
#pragma once
// Tenant 1, client 1 in 2024 with a handful of employees, the template
// tenant's HR kinds and a scan folder and archive root in a temporary
// folder; an operator with the HR right.

#include "data/sql.h"
#include "support/qt_print.h"
#include "support/scenario.h"
#include "support/testdb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kovra::test {

class HrTestBase : public ::testing::Test {
protected:
    static constexpr int Knig = 1;
    static constexpr int Client = 1;
    static constexpr int Godina = 2024;

    QTemporaryDir files;

    void SetUp() override
    {
        wipeTables(db());
        Scenario(db()).tenant(Knig).client(Client, QStringLiteral("Прв клиент")).active(Client, Godina);
        QDir(files.path()).mkpath(QStringLiteral("scan"));
        QDir(files.path()).mkpath(QStringLiteral("arh"));
        // Runs after the scenario has made the client row, since an update without a matching row
        // would change nothing.
        db().exec(data::Sql("update clients set folderkadro=? where (knig=?) and (client=?)",
                            {archiveRoot(), Knig, Client}));
        db().exec("insert into vid_doks (knig,kod_doks,opis_doks,ime_doks,rok,rab) values"
                  " (1,'0402-005','Уверение','Uverenie',2,1), (1,'0402-011','Решение за годишен одмор','Odmor',10,1)",
                  {});
    }

    QString scanFolder() const { return files.path() + QStringLiteral("/scan"); }
    QString archiveRoot() const { return files.path() + QStringLiteral("/arh"); }

    static data::Session session(QStringList rights = {"f07"})
    {
        data::Session s;
        s.knig = Knig;
        s.client = Client;
        s.godina = Godina;
        s.userId = QStringLiteral("op1");
        for (const QString& r : rights)
            s.rights.set(r, true);
        return s;
    }

    // Inserts one pl_rab row from defaults that columns can replace or extend: {"aktiven", 0}
    // takes the place of the 1. The map iterates in key order, so names, marks and values stay
    // aligned. Values are bound, but keys go into the SQL text as they are and must be real column
    // names.
    static void employee(int sifra, const QVariantMap& columns = {})
    {
        QVariantMap row{{"knig", Knig},
                        {"client", Client},
                        {"kn_cli", session().kn_cli()},
                        {"sifra", sifra},
                        {"csifra", session().kn_cli() + u'#' + QString::number(sifra)},
                        {"ime", QStringLiteral("Име%1").arg(sifra)},
                        {"prezime", QStringLiteral("Презиме%1").arg(sifra)},
                        {"aktiven", 1}};
        row.insert(columns);
        QStringList names, marks;
        QVariantList values;
        for (auto it = row.cbegin(); it != row.cend(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        db().exec(data::Sql(QStringLiteral("insert into pl_rab (%1) values (%2)").arg(names.join(u','), marks.join(u',')),
                            values));
    }

    // A failed ASSERT_TRUE leaves only this helper, not the calling test. The file is closed when
    // f goes out of scope, so the bytes are written by the time the call returns.
    void scan(const QString& name, const QByteArray& bytes = "scan") const
    {
        QFile f(QDir(scanFolder()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

} // namespace kovra::test
