// The incoming tab's sub-tab "Декларации": the declarations of the open
// receipt (shoes or textiles), its label sheets and the declaration
// workbook; and "Постави позиции !!!" on the sub-tab "Документи". The rules
// are goods/declarations/declarations.h and the goods part's
// (dm1_goods_declarations.cpp).

#include "goods/f_vi.h"

#include "core/errors.h"
#include "core/formats.h"
#include "core/paths.h"
#include "data/fields.h"
#include "data/schema.h"
#include "goods/declarations/declarations.h"
#include "goods/dm1_goods.h"
#include "ledger/dm1_ledger.h"
#include "office/desktop.h"
#include "shell/clients.h"
#include "shell/glaven0.h"
#include "shell/preview.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QDir>

namespace kovra::goods {

using data::text;

namespace {

// Page numbers within PageControl2, counted from zero. Moving or inserting a page before these
// means changing them, since the pages are reached by index alone.
constexpr int kDocumentsTab = 8;
constexpr int kDeclarationsTab = 10;

} // namespace

// Creates the controls first and lays them out afterwards, on the declarations page and, for
// Label531, on the documents page. Both pages must already exist in PageControl2.
void Tf_vi::buildDeclarations()
{
    // Makes a clickable label that calls the given member function on this form. The pointer to
    // the member is copied into the handler, because the handler outlives this call.
    auto link = [this](const char* name, const char* caption, const char* hint, void (Tf_vi::*click)()) {
        return ui::asCommand(create<ui::ClickLabel>(name, QString::fromUtf8(caption)), QString::fromUtf8(hint),
                             [this, click] { (this->*click)(); });
    };
    Edit42 = create<QLineEdit>("Edit42", QStringLiteral("2"));
    Edit42->setMaximumWidth(45);
    Edit43 = create<QLineEdit>("Edit43");
    Edit43->setMaximumWidth(160);
    RadioButton17 = create<QRadioButton>("RadioButton17", QStringLiteral("Обувки"));
    RadioButton18 = create<QRadioButton>("RadioButton18", QStringLiteral("Текстил"));
    RadioButton17->setChecked(true);
    // The kind of declaration and the label format each get a button group of their own, so that
    // choosing a format never unchecks the choice between shoes and textiles.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(RadioButton17);
    kinds->addButton(RadioButton18);
    Button178 = create<QPushButton>("Button178", QStringLiteral("Печати"));
    ui::onClick(Button178, [this] { Button178Click(); });
    Label533 = link("Label533", "dekl.xlsx", nullptr, &Tf_vi::Label533Click);

    Panel_etiketi = create<QFrame>("Panel_etiketi");
    Panel_etiketi->setFrameShape(QFrame::StyledPanel);
    CheckBox87 = create<QCheckBox>("CheckBox87", QStringLiteral("Со цени"));
    Button205 = create<QPushButton>("Button205", QStringLiteral("Декларации"));
    ui::onClick(Button205, [this] { Button205Click(); });
    auto* formats = new QButtonGroup(this);
    // Holds the addresses of the member pointers, as the buttons do not exist yet. The first loop
    // creates them through these addresses and the layout loop further down reads them, so the
    // table's order is also the order on screen.
    const std::pair<QRadioButton**, std::pair<const char*, const char*>> formatButtons[] = {
        {&RadioButton_5x10, {"RadioButton_5x10", "5 x 10"}},
        {&RadioButton_5x13, {"RadioButton_5x13", "5 x 13"}},
        {&RadioButton_5x13bc, {"RadioButton_5x13bc", "5x13 +bc"}},
        {&RadioButton_5x13c, {"RadioButton_5x13c", "5 x 13 увоз"}},
        {&RadioButton_ean128, {"RadioButton_ean128", "EAN128C"}},
        {&RadioButton_5x13a, {"RadioButton_5x13a", "5 x 13 B"}},
    };
    for (const auto& [button, names] : formatButtons) {
        *button = create<QRadioButton>(names.first, QString::fromUtf8(names.second));
        formats->addButton(*button);
    }
    RadioButton_5x13c->setChecked(true);

    ui::Box labels = ui::Box::horizontal(Panel_etiketi);
    labels.add(CheckBox87).add(Button205);
    for (const auto& [button, names] : formatButtons)
        labels.add(*button);

    ui::Box page = ui::Box::vertical(PageControl2->widget(kDeclarationsTab));
    page.row()
        .add(new QLabel(QStringLiteral("+"), this))
        .add(Edit42)
        .add(new QLabel(QStringLiteral("%"), this))
        .labelled(QStringLiteral("Бренд"), Edit43)
        .add(RadioButton17)
        .add(RadioButton18)
        .add(Button178)
        .add(Label533)
        .stretch();
    page.row().add(Panel_etiketi).stretch();
    page.stretch();

    // "Постави позиции !!!" on "Документи", below what is there.
    Label531 = link("Label531", "Постави позиции !!!", "Позициите од тековниот документ ги поставува во сите документи",
                    &Tf_vi::Label531Click);
    QWidget* documents = PageControl2->widget(kDocumentsTab);
    // A widget can carry one layout only, so the row is appended when the page has a box layout
    // already and a new box is made otherwise.
    if (auto* box = qobject_cast<QBoxLayout*>(documents->layout()))
        ui::Box(box).row().add(Label531).stretch();
    else
        ui::Box::vertical(documents).row().add(Label531).stretch();
}

// Prints the declarations of the open receipt: the percentage is checked before anything is saved,
// then the lines are stored, reread and expanded into Mdeklaracii, which the preview prints. With
// 2 in Edit42, a line of 100 pieces gives 1.02 × 100 = 102 rows.
void Tf_vi::Button178Click()
{
    data::Query& header = m_goods.Qvlez1;
    if (!data::hasRows(header))
        return;
    bool ok = false;
    const core::Currency percent = core::parseAmount(Edit42->text(), &ok);
    if (!ok) {
        ui::dialogs().message(QStringLiteral("Процентот за дополнителни декларации не е број: ") + Edit42->text());
        return;
    }
    // Saving and rereading must come before declarationLines, which takes the lines from Qvlez2
    // and their items from the stored dok2 rows.
    m_goods.saveOpenDocuments();
    m_goods.Qvlez2.refresh();
    fillDeclarations(m_goods.Mdeklaracii, m_goods.declarationLines(), percent);
    // The receipt's partner is set before Qfirmi is passed to the print as the supplier.
    m_goods.postavi_firma(data::number(header, "firma"));
    const QString layout = RadioButton17->isChecked() ? QStringLiteral("frxRdekl_obuvki") : QStringLiteral("frxRdekl_tex");
    const DeclarationPrint p{m_clients.clientText(QStringLiteral("cl_ime")), Edit43->text(), shell::layoutTranslator(layout)};
    shell::openPreview(printDeclarations(RadioButton17->isChecked(), m_goods.Mdeklaracii, m_ledger.Qfirmi, p), layout);
}

// Prints the labels in the chosen format. It shares Mdeklaracii with the declarations, so each
// print empties and refills what the other left there.
void Tf_vi::Button205Click()
{
    if (!data::hasRows(m_goods.Qvlez1))
        return;
    // Stays in force if no button is checked, and matches the one checked at the start.
    LabelFormat format = LabelFormat::Sheet5x13Import;
    const std::pair<QRadioButton*, LabelFormat> chosen[] = {
        {RadioButton_5x10, LabelFormat::Sheet5x10},         {RadioButton_5x13, LabelFormat::Sheet5x13},
        {RadioButton_5x13bc, LabelFormat::Sheet5x13Barcode}, {RadioButton_5x13c, LabelFormat::Sheet5x13Import},
        {RadioButton_ean128, LabelFormat::Ean128C},          {RadioButton_5x13a, LabelFormat::Sheet5x13B},
    };
    for (const auto& [button, f] : chosen)
        if (button->isChecked())
            format = f;
    m_goods.saveOpenDocuments();
    m_goods.Qvlez2.refresh();
    // The kind letter of the incoming warehouse decides the price: in a shop, P, labelPrice takes
    // the line's retail price, elsewhere the item's.
    const bool shop = text(m_goods.QMag_vl, "vid") == u"P";
    fillLabels(m_goods.Mdeklaracii, m_goods.declarationLines(), CheckBox87->isChecked(), format, shop);
    const QString layout = labelLayout(format);
    // The barcode sheet carries prices even with the box unchecked, as labelPrice always gives the
    // item's price there; the layout has to be told the same.
    const bool prices = CheckBox87->isChecked() || format == LabelFormat::Sheet5x13Barcode;
    const DeclarationPrint p{m_clients.clientText(QStringLiteral("cl_ime")), Edit43->text(), shell::layoutTranslator(layout)};
    shell::openPreview(printLabels(format, m_goods.Mdeklaracii, prices, p), layout);
}

// Writes the workbook to a temporary file and opens it from there. The name is fixed, so the next
// run uses the same target.
void Tf_vi::Label533Click()
{
    data::Query& header = m_goods.Qvlez1;
    if (!data::hasRows(header))
        return;
    m_goods.saveOpenDocuments();
    m_goods.Qvlez2.refresh();
    const QString target = core::paths::tempFile(QStringLiteral("dekl.xlsx"));
    // A FileError, such as a missing template, is shown and ends the click before anything is
    // opened. Other exceptions pass on to the caller.
    try {
        writeDeclarationWorkbook(QDir(data::templatesDir()).filePath(QStringLiteral("dekl.xlsx")), target,
                                 m_goods.declarationLines(), text(header, "fir_ime"),
                                 m_clients.clientText(QStringLiteral("cl_ime")));
    } catch (const core::FileError& e) {
        ui::dialogs().message(e.text());
        return;
    }
    office::Desktop::instance().openFile(target);
    StatusBar1->showMessage(target);
}

// Shows the count even when it is 0, which also covers having no open receipt or no line with a
// position.
void Tf_vi::Label531Click()
{
    const qint64 changed = m_goods.spreadStoragePositions();
    StatusBar1->showMessage(QStringLiteral("Позиции поставени во %1 ставки").arg(changed));
}

} // namespace kovra::goods
