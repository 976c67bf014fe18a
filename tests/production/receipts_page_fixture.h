#pragma once
// The material-records window with its outgoing tab (the sales fixture) and
// a goods warehouse M2 that takes receipts from production, the raw
// materials in M1: receipts of work orders made there, and the incoming tab
// shown on one of them.

#include "sales/outgoing_fixture.h"

#include "goods/f_vi.h"
#include "goods/prices/documentpass.h"

#include <QDateTime>

namespace kovra::sales::testing {

class ReceiptsPageTest : public OutgoingTabTest {
protected:
    // M2 the goods warehouse (sign G, price group 1) with "prp"; M1 the raw
    // materials' with "trbp" and "prd".
    void productionWarehouses()
    {
        warehouse(QStringLiteral("M2"));
        db().exec(QStringLiteral("update mag set znak='G', cgrupa=1 where mag='M2'"));
        db().exec(QStringLiteral("update mag set cgrupa=1 where mag='M1'"));
        kinds(M1, {"trbp", "prd"});
        kinds(QStringLiteral("M2"), {"prp"});
    }
    // A receipt from production into M2 for `orderno`, dated 14 March, of
    // whole pieces of each item; its key.
    QString productionReceipt(const QString& orderno, std::initializer_list<std::pair<const char*, int>> pieces)
    {
        std::vector<goods::NewLine> lines;
        for (const auto& [itemno, kol0] : pieces) {
            goods::NewLine l;
            l.itemno = QString::fromLatin1(itemno);
            l.price.kol0 = core::Currency::fromUnits(kol0);
            lines.push_back(l);
        }
        const QString key = goods::createDocument(db(), goods.writer(), QStringLiteral("M2"), QStringLiteral("prp"),
                                                  QDateTime(QDate(2025, 3, 15), QTime(10, 0)), QDate(2025, 3, 14),
                                                  lines)
                                .dokbroj1;
        db().exec(data::Sql("update dok1 set orderno=? where dokbroj1=?", {orderno, key}));
        return key;
    }
    // The incoming tab on M2's receipts from production, on `receipt`.
    void showReceipt(const QString& receipt)
    {
        db().exec(QStringLiteral("update comp set mag_vl='M2', dok_vl='prp' where comp_id='ws1'"));
        shell.openQcomp(QStringLiteral("ws1"), QStringLiteral("1"));
        activate();
        for (data::Query* q : {&goods.QMag_vl, &goods.Qdok_vl})
            if (!q->isActive())
                q->open();
        goods.QMag_vl.locate(QStringLiteral("mag"), QStringLiteral("M2"));
        goods.Qdok_vl.locate(QStringLiteral("dok"), QStringLiteral("prp"));
        for (data::Query* q : {&goods.QList_vl, &goods.Qvlez1, &goods.Qvlez2})
            if (!q->isActive())
                q->open();
        vi->PG1->setCurrentIndex(goods::Tf_vi::PageIncoming);
        goods.lociraj_dokument(receipt);
    }
    void TearDown() override
    {
        for (data::Query* q : {&goods.Qvlez2, &goods.Qvlez1, &goods.QList_vl, &goods.Qdok_vl, &goods.Qdok_pro})
            q->close();
        OutgoingTabTest::TearDown();
    }
};

} // namespace kovra::sales::testing
