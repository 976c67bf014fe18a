/*
 * Asks how a bill is to be closed and holds the operator in a modal dialog until a button is
 * pressed. The buttons go through choose, which records the value and raises moze; closeEvent and
 * reject let the dialog go once moze is up. Showing the dialog resets both fields, so an instance
 * shown again needs a new choice.
 */
#include "retail/posmetkopotvrda.h"

#include "shell/glaven0.h"
#include "shell/translation.h"
#include "ui/form.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

namespace kovra::retail {

Tf_posmetkopotvrda::Tf_posmetkopotvrda(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("f_posmetkopotvrda"));
    setWindowTitle(QStringLiteral("По сметкопотврда"));
    setModal(true);
    auto* text = new QLabel(QStringLiteral("Избери на кој начин ке се затвори сметката"), this);
    text->setObjectName(QStringLiteral("Label1"));
    Button1 = new QPushButton(QStringLiteral("Без фискална сметка"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Со фискална сметка"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button3 = new QPushButton(this);
    Button3->setObjectName(QStringLiteral("Button3"));
    Button3->setToolTip(QStringLiteral("Сметката останува отворена"));
    ui::onClick(Button1, [this] { choose(kNoFiscal); });
    ui::onClick(Button2, [this] { choose(kFiscal); });
    ui::onClick(Button3, [this] { choose(kLeaveOpen); });

    auto* box = new QVBoxLayout(this);
    box->addWidget(text);
    auto* row = new QHBoxLayout;
    row->addWidget(Button1);
    row->addWidget(Button2);
    row->addWidget(Button3);
    box->addLayout(row);
}

void Tf_posmetkopotvrda::FormActivate()
{
    moze = false;
    fisiline = kNone;
    if (shell::Glaven0 && shell::Glaven0->translation)
        shell::Glaven0->translation->izberi_jazik2(this);
}

int Tf_posmetkopotvrda::ask(QWidget* parent)
{
    Tf_posmetkopotvrda dialog(parent);
    dialog.exec();
    // The three buttons end with the same Accepted code, so the choice is read from fisiline, not
    // from the result of exec.
    return dialog.fisiline;
}

void Tf_posmetkopotvrda::showEvent(QShowEvent* e)
{
    FormActivate();
    QDialog::showEvent(e);
}

void Tf_posmetkopotvrda::choose(int value)
{
    // Raised before done, because closeEvent and reject turn a close away while it is false.
    moze = true;
    fisiline = value;
    done(QDialog::Accepted);
}

void Tf_posmetkopotvrda::closeEvent(QCloseEvent* e)
{
    if (!moze) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

// Escape: the dialog stays until a button is pressed.
void Tf_posmetkopotvrda::reject()
{
    if (moze)
        QDialog::reject();
}

} // namespace kovra::retail
