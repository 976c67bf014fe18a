/*
 * Asks for the access word before the data import opens. Each change of the box is compared with
 * the configured word, both in search-key form; a match answers the prompt with Ok and calls
 * openImport.
 */
#include "shell/f_dali.h"

#include "core/settings.h"
#include "core/text.h"
#include "ui/layout.h"

namespace kovra::shell {

Tf_dali* f_dali = nullptr;

QString Tf_dali::accessWord()
{
    return core::mb_en2(core::Settings::instance().value(QStringLiteral("import.access_word"), QStringLiteral("TRAMUL")));
}

Tf_dali::Tf_dali(QWidget* parent) : ui::DialogForm(parent)
{
    setObjectName(QStringLiteral("f_dali"));
    setCaption(QStringLiteral("Предупредување"));

    Label1 = create<QLabel>("Label1", QStringLiteral("Влегувате во место каде можат да се прават генерални бришења."));
    QFont strong = Label1->font();
    strong.setBold(true);
    Label1->setFont(strong);
    Label1->setStyleSheet(QStringLiteral("color: #b00000;"));
    Label2 = create<QLabel>("Label2", QStringLiteral("Излезете ако случајно сте кликнале на Импорт !"));
    Label3 = create<QLabel>("Label3", QStringLiteral("Ако сепак сакате да продолжите, "));
    Label4 = create<QLabel>("Label4", QStringLiteral("внесете го зборот за пристап до импортот:"));
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setEchoMode(QLineEdit::Password);

    ui::Box form = ui::Box::vertical(this);
    form.add(Label1).add(Label2).spacing(8).add(Label3).add(Label4).add(Edit1);
    setMinimumWidth(440);

    connect(Edit1, &QLineEdit::textChanged, this, [this] { ui::guard([this] { Edit1Change(); }); });

    if (!f_dali)
        f_dali = this;
}

Tf_dali::~Tf_dali()
{
    if (f_dali == this)
        f_dali = nullptr;
}

// Clears the box so that a word typed earlier does not stay in it.
void Tf_dali::FormActivate()
{
    Edit1->clear();
    Edit1->setFocus();
    translate();
}

void Tf_dali::Edit1Change()
{
    // The empty test also stops the change signal that clear() sends from FormActivate().
    if (Edit1->text().isEmpty() || core::mb_en2(Edit1->text()) != accessWord())
        return;
    // The prompt is answered before the import window opens. openImport may be unset, and calling
    // an empty std::function would throw.
    setModalResult(ui::Answer::Ok);
    if (openImport)
        openImport();
}

} // namespace kovra::shell
