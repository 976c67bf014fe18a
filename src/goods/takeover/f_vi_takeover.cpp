// The incoming tab's sub-tab "Превземи": the linked client's document, the
// source document marked and a document formed from it, renumbering and
// "Импорт ПЛТ 1". The rules are the goods part's (dm1_goods_takeover.cpp).

#include "goods/f_vi.h"

#include "data/fields.h"
#include "goods/dm1_goods.h"
#include "goods/takeover/takeover.h"
#include "shell/dm1shell.h"
#include "ui/commandlabel.h"
#include "ui/dialogs.h"
#include "ui/layout.h"

namespace kovra::goods {

using data::F;
using data::text;

namespace {

// The text Label412 shows when no source is marked. Button243Click turns it back into an empty
// string, so the dash itself is never passed on as a document key.
const QString kNoSource = QStringLiteral("-");

} // namespace

// Edit32, Button235 and CheckBox88 are used here but not created here, so they have to exist
// before this runs; the connection on CheckBox88 and the rows of the layout depend on it.
void Tf_vi::buildTakeover(QWidget* page)
{
    // The member pointer is captured by value, so the click handler stays valid after this local
    // lambda is gone. A null hint, as for Label378, becomes an empty QString.
    auto link = [this](const char* name, const char* caption, const char* hint, void (Tf_vi::*click)()) {
        return ui::asCommand(create<ui::ClickLabel>(name, QString::fromUtf8(caption)), QString::fromUtf8(hint),
                             [this, click] { (this->*click)(); });
    };
    Edit55 = create<QLineEdit>("Edit55", QStringLiteral("M1"));
    Edit55->setMaximumWidth(60);
    Button123 = create<QPushButton>("Button123", QStringLiteral("Превземи од поврзан клиент"));
    ui::onClick(Button123, [this] { Button123Click(); });

    Label400 = link("Label400", "Појдовен документ", "Тековниот документ го припрема за превземанје на податоци од него",
                    &Tf_vi::Label400Click);
    Label401 = create<QLabel>("Label401");
    Label402 = create<QLabel>("Label402");
    Label403 = create<QLabel>("Label403");
    Label404 = create<QLabel>("Label404");
    Label412 = create<QLabel>("Label412", kNoSource);
    CheckBox86 = create<QCheckBox>("CheckBox86", QStringLiteral("во нов"));
    CheckBox86->setChecked(true);
    // The signal is clicked, not toggled: setChecked from code does not emit it, so the handler
    // runs on the user's click only.
    connect(CheckBox88, &QCheckBox::clicked, this, [this] { ui::guard([this] { CheckBox88Click(); }); });
    Button243 = create<QPushButton>("Button243", QStringLiteral("Формирај нов документ од појдовниот"));
    Button243->setToolTip(QStringLiteral("Превземи податоци од појдовниот"));
    // The enabled state doubles as the mark that a source is chosen. Label400Click switches it
    // over and CheckBox88Click sets it, so the button starts disabled.
    Button243->setEnabled(false);
    ui::onClick(Button243, [this] { Button243Click(); });
    for (QLabel* l : {Label401, Label402, Label404})
        l->setVisible(false);

    Label523 = link("Label523", "Трансфер во број",
                    "ГО МЕНУВА БРОЈОТ НА ДОКУМЕНТОТ ВО ДРУГ, ОПАСНО !!! administratorski prava", &Tf_vi::Label523Click);
    Edit94 = create<QLineEdit>("Edit94");
    Edit94->setMaximumWidth(80);
    Label378 = link("Label378", "Импорт ПЛТ 1", nullptr, &Tf_vi::Label378Click);
    Memo1 = create<QPlainTextEdit>("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVisible(false);

    // The invoice's dependent costs (goods/invoicing/f_vi_invoicing.cpp).
    Edit50 = create<QLineEdit>("Edit50", QStringLiteral("0"));
    Edit50->setMaximumWidth(90);
    Button204 = create<QPushButton>("Button204", QStringLiteral("Распредели трошоци ЕДНАШ"));
    ui::onClick(Button204, [this] { Button204Click(); });

    ui::Box box = ui::Box::vertical(page);
    box.row()
        .labelled(QStringLiteral("Документ број"), Edit32)
        .labelled(QStringLiteral("Магацин"), Edit55)
        .add(Button123)
        .add(Button235)
        .stretch();
    box.row()
        .add(Label400)
        .add(Label401)
        .add(Label402)
        .add(Label403)
        .add(Label404)
        .add(Label412)
        .add(CheckBox86)
        .add(CheckBox88)
        .add(Button243)
        .stretch();
    box.row().add(Label523).add(Edit94).add(Label378).stretch();
    box.row().labelled(QStringLiteral("Зависни трошоци со ДДВ"), Edit50).add(Button204).stretch();
    box.add(Memo1, 1);
}

// ---------------------------------------------------------------- the linked client

void Tf_vi::Button123Click()
{
    // Done and Refused are silent here; the other two outcomes tell the user why nothing was
    // taken.
    switch (m_goods.takeFromLinkedClient(Edit55->text(), Edit32->text())) {
    case Dm1Goods::TakeOver::HasLines:
        ui::dialogs().message(QStringLiteral("Ima stavki vo dokumentot !"));
        break;
    case Dm1Goods::TakeOver::NoSource:
        ui::dialogs().message(QStringLiteral("Кај поврзаниот клиент не постои документ %1 во магацин %2")
                                  .arg(Edit32->text(), Edit55->text()));
        break;
    case Dm1Goods::TakeOver::Done:
    case Dm1Goods::TakeOver::Refused:
        break;
    }
}

// ---------------------------------------------------------------- marking and forming

void Tf_vi::Label400Click()
{
    // Each call flips the mark: from a disabled button the first click marks the open document,
    // the second takes the mark back. The visibility of three labels is set from the new state
    // further down, so this line has to come first.
    Button243->setEnabled(!Button243->isEnabled());
    // Without an open receipt the four descriptive labels are blanked and Label412 gets the dash,
    // which later counts as no source.
    const bool open = m_goods.Qvlez1.isActive() && !m_goods.Qvlez1.isEmpty();
    Label401->setText(open ? text(m_goods.Qdok_vl, "dok_opis") : QString());
    Label402->setText(open ? text(m_goods.Qvlez1, "broj") : QString());
    Label403->setText(open ? text(m_goods.Qvlez1, "dok") : QString());
    Label404->setText(open ? text(m_goods.Qvlez1, "mag") : QString());
    Label412->setText(open ? text(m_goods.Qvlez1, "dokbroj1") : kNoSource);
    for (QLabel* l : {Label401, Label402, Label404})
        l->setVisible(Button243->isEnabled());
    CheckBox88->setVisible(false);
}

// Ticking the box makes the outgoing tab's document the source, so "new document" is cleared and
// the button is enabled without Label400 having been clicked. Unticking changes nothing.
void Tf_vi::CheckBox88Click()
{
    if (!CheckBox88->isChecked())
        return;
    CheckBox86->setChecked(false);
    Button243->setEnabled(true);
}

void Tf_vi::Button243Click()
{
    // This source is tested first and returns early, so Label412 and its marked key stay as they
    // were. The key comes from the takeOutgoingSource callback; while that is unset, the click
    // does nothing.
    if (CheckBox88->isChecked()) {
        // The outgoing tab's marked document's lines into the open receipt.
        if (!takeOutgoingSource)
            return;
        const QString source = takeOutgoingSource();
        // An empty key, or one whose first part is another tenant's code, ends the click before
        // any line is pasted.
        if (!ownDocumentKey(source, m_shell.session()))
            return;
        m_goods.pasteIncoming(source, true);
        if (outgoingSourceUsed)
            outgoingSourceUsed();
        return;
    }
    // The key is read and the label reset before the forming, so one marking serves one attempt: a
    // second press without marking again passes an empty source.
    const QString source = Label412->text();
    Label412->setText(kNoSource);
    if (CheckBox86->isChecked())
        CheckBox2->setChecked(true);
    // A non-empty result means a document was formed. Label400Click then rereads the labels from
    // the open receipt and, as the button was enabled for this click, switches it off again. With
    // an empty result the panel keeps the dash and the button stays enabled.
    const QString formed = m_goods.formFromSource(source == kNoSource ? QString() : source, CheckBox86->isChecked());
    if (formed.isEmpty())
        return;
    // The panel now names the document formed.
    Label400Click();
}

// ---------------------------------------------------------------- renumbering

void Tf_vi::Label523Click()
{
    // The number is taken out of the box before the renumbering starts, so a repeated click sends
    // an empty target and not the same number again.
    const QString target = Edit94->text();
    Edit94->clear();
    // The two refusals open a dialog; success only goes to the status bar.
    switch (m_goods.renumberIncoming(target)) {
    case Dm1Goods::Renumber::BadParameters:
        ui::dialogs().message(QStringLiteral("Промената нема да се изврши, неправилни параметри"));
        break;
    case Dm1Goods::Renumber::Exists:
        ui::dialogs().message(QStringLiteral("Документ со овој број веќе постои, преносот нема да се изврши"));
        break;
    case Dm1Goods::Renumber::Done:
        StatusBar1->showMessage(QStringLiteral("Завршен трансфер"));
        break;
    }
}

// ---------------------------------------------------------------- "Импорт ПЛТ 1"

void Tf_vi::Label378Click()
{
    Memo1->setVisible(true);
    Memo1->clear();
    CheckBox2->setChecked(true);
    // The callback holds a pointer to this form, so it is set for the length of the import and
    // removed once the loop has ended. Otherwise a later import could still write to this status
    // bar.
    m_goods.plt1Progress = [this](const QString& row) { StatusBar1->showMessage(row); };
    // The files come sorted by name, so the problems in Memo1 follow that order.
    for (const QString& path : plt1Files(plt1Folder()))
        zemi_Belvika_xls(path);
    m_goods.plt1Progress = nullptr;
}

// A workbook's problem is reported as text and added to Memo1, so the loop in Label378Click goes
// on to the next file. An import without a problem leaves no trace there.
void Tf_vi::zemi_Belvika_xls(const QString& path)
{
    const Dm1Goods::Plt1Result r = m_goods.importPlt1(path);
    if (!r.problem.isEmpty())
        Memo1->appendPlainText(r.problem);
}

} // namespace kovra::goods
