// Tf_vi: the exports and printed forms of the sub-tab "Документи": the
// current receipt and the whole incoming list into workbooks, the retail
// calculation, the waste forms with the header's transporter, and the
// stock card rebuilt on leaving the period boxes.

#include "goods/f_vi.h"

#include "data/fields.h"
#include "data/sql.h"
#include "goods/dm1_goods.h"
#include "goods/exports/exports.h"
#include "goods/exports/forms.h"
#include "ledger/dm1_ledger.h"
#include "shell/clients.h"
#include "shell/dm1shell.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "ui/commandlabel.h"
#include "ui/layout.h"
#include "ui/progress.h"

#include <QBoxLayout>

namespace kovra::goods {

using data::hasRows;
using data::number;
using data::text;

namespace {

// Index of the page in PageControl2 that receives the export controls; adding or moving a page
// before it means changing this number.
constexpr int kDocumentsTab = 8;

} // namespace

// Creates the controls first and places them in rows at the end. MaskEdit5, MaskEdit6 and
// PageControl2 are used here, so they must exist before this is called.
void Tf_vi::buildExports()
{
    // The target is taken by reference so that the member itself is set, while the click method is
    // copied into the handler, which runs long after this function has returned.
    auto link = [this](QLabel*& target, const char* name, const QString& caption, void (Tf_vi::*click)()) {
        target = ui::asCommand(create<ui::ClickLabel>(name, caption), {}, [this, click] { (this->*click)(); });
    };
    link(Label249, "Label249", QStringLiteral("Export 2 Excel"), &Tf_vi::Label249Click);
    link(Label259, "Label259", QStringLiteral("Export 2 Excel на цела група на влезни документи so seriski broevi"),
         &Tf_vi::Label259Click);
    link(Label542, "Label542", QStringLiteral("Отпад трансп+идент"), &Tf_vi::Label542Click);
    Button144 = create<QPushButton>("Button144", QStringLiteral("Калкулација"));
    connect(Button144, &QPushButton::clicked, this, [this] { ui::guard([this] { Button144Click(); }); });
    DBEdit_kasa2 = create<ui::DBEdit>("DBEdit_kasa2");
    DBEdit_kasa2->setDataSource(&m_goods.DQvlez1);
    DBEdit_kasa2->setDataField(QStringLiteral("kasa2"));
    DBEdit_kasa2->setMaximumWidth(60);
    // Label542Click later reads this kasa2 from the header to choose whose details the waste forms
    // carry.
    DBEdit_kasa2->onExit = [this] { Qvlapdate(); };

    ui::onExit(MaskEdit5, [this] { ME1Exit(); });
    ui::onExit(MaskEdit6, [this] { ME2Exit(); });

    QWidget* documents = PageControl2->widget(kDocumentsTab);
    // A Qt widget holds one layout, so the rows are appended to the page's box layout when it has
    // one, and a vertical one is made otherwise.
    ui::Box page = [&] {
        if (auto* existing = qobject_cast<QBoxLayout*>(documents->layout()))
            return ui::Box(existing);
        return ui::Box::vertical(documents);
    }();
    page.row().add(Label249).spacing(20).add(Label259).stretch();
    page.row().add(Button144).spacing(20).labelled(QStringLiteral("трнс."), DBEdit_kasa2).add(Label542).stretch();
}

void Tf_vi::Label249Click()
{
    data::Query& header = m_goods.Qvlez1;
    if (!hasRows(header))
        return;
    // Comes before the export because exportDocument reads the lines from the database by
    // dokbroj1, not from the open datasets.
    m_goods.saveOpenDocuments();
    StatusBar1->showMessage(QStringLiteral("Експорт во ексцел фајл"));
    StatusBar1->showMessage(exportDocument(m_goods.connection(), text(header, "dokbroj1"), text(header, "cbroj")));
}

void Tf_vi::Label259Click()
{
    data::Query& list = m_goods.QList_vl;
    if (!hasRows(list))
        return;
    m_goods.saveOpenDocuments();
    // The filter is taken from the parameters of the list's own query, so the workbook covers the
    // same client-year, warehouse and kind as that query.
    auto param = [&list](const char* name) { return list.paramByName(QLatin1String(name)).value().toString(); };
    StatusBar1->showMessage(QStringLiteral("Експорт во ексцел фајл"));
    ui::Progress progress(this, QStringLiteral("Експорт во ексцел фајл"), QStringLiteral("Ставка %1 од %2"));
    // The callback holds the progress window by reference; that is sound because exportList has
    // finished with it before the window goes out of scope.
    const std::optional<QString> path = exportList(m_goods.connection(), param("kcg"), param("mag_vl"), param("dok_vl"),
                                                   [&progress](int done, int total) { return progress.step(done, total); });
    // No path means the operator stopped the export, and the message is then cleared.
    StatusBar1->showMessage(path ? *path : QString());
}

void Tf_vi::Button144Click()
{
    data::Query& header = m_goods.Qvlez1;
    if (!hasRows(header))
        return;
    m_goods.saveOpenDocuments();
    m_goods.postavi_firma(number(header, "firma"));
    m_goods.brisi_prazen_vlez();
    // Checked a second time because brisi_prazen_vlez may leave the header without a row, and the
    // reads below need a current one.
    if (!hasRows(header))
        return;
    const QString dok = text(header, "dok");
    // This description reaches the form for kind "povd" only; calculationTitle gives the other
    // kinds a fixed title.
    const QString dokOpis = m_goods.connection().scalar(data::Sql("select dok_opis from dok where dok=?", {dok})).toString();
    // The same name is written in printCalculation, which loads the layout by it; the two must
    // stay equal for the translator and preview to match the printed form.
    const QString layout = QStringLiteral("frxRkalk1");
    shell::openPreview(printCalculation(header, m_ledger.Qfirmi,
                                        calculationTitle(dok, dokOpis, text(header, "cbroj"), number(header, "NPLT")),
                                        m_clients.clientText(QStringLiteral("cl_ime")), shell::layoutTranslator(layout)),
                       layout);
}

void Tf_vi::Label542Click()
{
    data::Query& header = m_goods.Qvlez1;
    if (!hasRows(header))
        return;
    m_goods.saveOpenDocuments();
    // Unlike the workbooks, these forms are filled from the open datasets, so header and lines are
    // read again after the save.
    header.refresh();
    m_goods.Qvlez2.refresh();
    m_goods.postavi_firma(number(header, "firma"));
    WasteRecord record;
    // Fills the quantity, descriptions and codes of the record; wasteCollector below fills its
    // other six texts, and neither touches the other's.
    describeWaste(record, wasteLines(m_goods.Qvlez2));
    wasteCollector(record, m_goods.connection(), m_shell.scope(), number(header, "kasa2"));
    const QString layout = QStringLiteral("frxRotpTransp2");
    shell::openPreview(printWasteForms(header, m_ledger.Qfirmi, record, m_clients.clientText(QStringLiteral("cl_ime")),
                                       shell::layoutTranslator(layout)),
                       layout);
}

void Tf_vi::ME1Exit()
{
    // The callback may be unset, and without a current warehouse and item there is no card to
    // rebuild, so leaving the box then does nothing.
    if (stockCardRebuild && hasRows(m_goods.Qmag) && hasRows(m_goods.Qparts))
        stockCardRebuild(text(m_goods.Qmag, "mag"), text(m_goods.Qparts, "itemno"));
}

void Tf_vi::ME2Exit()
{
    // Either end of the period affects the same card, so both boxes share one handler.
    ME1Exit();
}

} // namespace kovra::goods
