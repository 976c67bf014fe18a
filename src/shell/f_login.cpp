/*
 * Two password dialogs. Tf_login offers a list of operators and hands back the chosen id with the
 * typed password, without checking them itself. Tf_pwd takes a new password typed twice and must
 * be prepared by startChange or startFirstPassword before it is shown: the first makes Ok store
 * the password through Operators, the second makes Ok keep it in m_accepted.
 */
#include "shell/f_login.h"

#include "core/text.h"
#include "shell/operators.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>

namespace kovra::shell {

Tf_login* f_login = nullptr;
Tf_pwd* f_pwd = nullptr;

namespace {

// A click on the password box clears it, as the operator expects after a typo.
class ClearOnClick : public QObject {
public:
    using QObject::QObject;
    // Returning false lets the press go on to the box, which still takes focus and cursor. The
    // cast is unchecked, so install this filter on a QLineEdit only.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress)
            static_cast<QLineEdit*>(o)->clear();
        return false;
    }
};

} // namespace

Tf_login::Tf_login(QWidget* parent) : ui::DialogForm(parent)
{
    setCaption(QStringLiteral("Login"));
    DBLookupComboBox2 = create<QComboBox>("DBLookupComboBox2");
    DBLookupComboBox2->setMaxVisibleItems(15);
    Edit1 = create<QLineEdit>("Edit1");
    Edit1->setEchoMode(QLineEdit::Password);
    // Owned by the box it watches, so the two are deleted together.
    Edit1->installEventFilter(new ClearOnClick(Edit1));
    Button1 = create<QPushButton>("Button1", QStringLiteral("Ok"));
    Button1->setDefault(true);
    setButtonResult(Button1, ui::Answer::Ok);
    DBLookupComboBox2->setMinimumWidth(220);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("Оператор"), DBLookupComboBox2);
    lay->addRow(QStringLiteral("Лозинка"), Edit1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    lay->addRow(buttons);
    if (!f_login)
        f_login = this;
}

Tf_login::~Tf_login()
{
    if (f_login == this)
        f_login = nullptr;
}

void Tf_login::setOperators(const QList<QPair<QString, QString>>& idAndName, const QString& current)
{
    DBLookupComboBox2->clear();
    // The name is what the operator sees; the id travels as item data, which findData and answer()
    // use.
    for (const auto& [id, name] : idAndName)
        DBLookupComboBox2->addItem(name, id);
    // findData gives -1 for an unknown id and qMax turns that into 0, the first operator. With an
    // empty list nothing is selected and answer() returns an empty id.
    DBLookupComboBox2->setCurrentIndex(qMax(0, DBLookupComboBox2->findData(current)));
}

SessionStartHost::LoginAnswer Tf_login::answer() const
{
    return {DBLookupComboBox2->currentData().toString(), Edit1->text()};
}

void Tf_login::FormShow()
{
    // Each show starts without the previous password, while the chosen operator stays.
    Edit1->clear();
    Edit1->setFocus();
}

Tf_pwd::Tf_pwd(QWidget* parent) : ui::DialogForm(parent)
{
    setCaption(QStringLiteral("Password change"));
    Edit3 = create<QLineEdit>("Edit3");
    Edit1 = create<QLineEdit>("Edit1");
    Edit2 = create<QLineEdit>("Edit2");
    Edit1->setEchoMode(QLineEdit::Password);
    Edit2->setEchoMode(QLineEdit::Password);
    Button1 = create<QPushButton>("Button1", QStringLiteral("Ok"));
    Button1->setDefault(true);
    // Wired to a handler instead of a fixed result, so a failed check can keep the dialog open.
    ui::onClick(Button1, [this] { Button1Click(); });
    Edit3->setMinimumWidth(220);
    auto* lay = new QFormLayout(this);
    lay->addRow(QStringLiteral("Оператор"), Edit3);
    lay->addRow(QStringLiteral("Нова лозинка"), Edit1);
    lay->addRow(QStringLiteral("Повтори"), Edit2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    lay->addRow(buttons);
    if (!f_pwd)
        f_pwd = this;
}

Tf_pwd::~Tf_pwd()
{
    if (f_pwd == this)
        f_pwd = nullptr;
}

void Tf_pwd::startChange(Operators& ops, const data::Session& acting, const QString& userId, const QString& userIme)
{
    // Only the address is kept, so ops must live until Ok is pressed. A non-null m_ops is also
    // what selects the storing branch in Button1Click.
    m_ops = &ops;
    m_acting = acting;
    m_userId = userId;
    m_accepted.clear();
    Edit3->setText(userIme);
    Edit3->setReadOnly(false);
    // The stored password is never shown: the boxes start empty.
    Edit1->clear();
    Edit2->clear();
}

void Tf_pwd::startFirstPassword(const QString& userIme)
{
    m_ops = nullptr;
    m_userId.clear();
    m_accepted.clear();
    Edit3->setText(userIme);
    // The name is locked because without Operators an edit to it would be dropped.
    Edit3->setReadOnly(true);
    Edit1->clear();
    Edit2->clear();
}

void Tf_pwd::Button1Click()
{
    // The emptiness test looks at the result of mb_en2, but the text compared and stored below is
    // exactly as typed.
    if (core::mb_en2(Edit1->text()).isEmpty()) {
        ui::dialogs().message(QStringLiteral("Внеси лозинка !"));
        return;
    }
    // The match is exact: "Abc1" against "abc1" is refused, and both boxes keep their text for
    // correction.
    if (Edit1->text() != Edit2->text()) {
        ui::dialogs().message(QStringLiteral("Лозинките се разликуваат !"));
        return;
    }
    if (m_ops) {
        m_ops->setPassword(m_acting, m_userId, Edit1->text());
        // Edit3 is editable in this mode, so Ok saves the name along with the password.
        m_ops->setName(m_acting, m_userId, Edit3->text());
        ui::dialogs().message(QStringLiteral("Новата лозинка е прифатена."));
    } else {
        m_accepted = Edit1->text();
    }
    // The typed text leaves the boxes before the dialog closes; for a first password the copy in
    // m_accepted stays until the next start call.
    Edit1->clear();
    Edit2->clear();
    setModalResult(ui::Answer::Ok);
}

} // namespace kovra::shell
