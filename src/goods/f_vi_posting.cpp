// Tf_vi: the posting page's preview of a voucher's documents by their
// posting schemes, the check before writing, and the writing into the
// ledger's vouchers.

#include "goods/f_vi.h"

namespace kovra::goods {

namespace {

// Forwards the constructor arguments first and `page` last, matching Qt's (text, parent)
// constructors; with no extra arguments the call becomes `W(page)`.
template <class W, class... Args>
W* onPage(QWidget* page, const char* name, Args&&... args)
{
    // The parent owns the widget and deletes it, so the returned pointer must not outlive `page`.
    W* w = new W(std::forward<Args>(args)..., page);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

} // namespace

// TabSheet5 must exist before this runs, since a null page would leave the widgets parentless and
// unowned. A second call would add another set and repoint the members to it.
void Tf_vi::buildPostingControls()
{
    QWidget* page = TabSheet5;
    Edit5 = onPage<QLineEdit>(page, "Edit5");
    ME3 = onPage<QLineEdit>(page, "ME3");
    // The date pair runs opposite to the number pair below: ME3 is the upper bound and ME4 the
    // lower, while Edit7 is the lower and Edit8 the upper.
    ME3->setToolTip(QStringLiteral("До дата"));
    ME4 = onPage<QLineEdit>(page, "ME4");
    ME4->setToolTip(QStringLiteral("Од дата"));
    Edit7 = onPage<QLineEdit>(page, "Edit7", QStringLiteral("0"));
    Edit7->setToolTip(QStringLiteral("Од број"));
    Edit8 = onPage<QLineEdit>(page, "Edit8", QStringLiteral("10000"));
    Edit8->setToolTip(QStringLiteral("До број"));
    CheckBox40 = onPage<QCheckBox>(page, "CheckBox40");
    CheckBox83 = onPage<QCheckBox>(page, "CheckBox83", QStringLiteral("Дополни во налог"));
    CheckBox109 = onPage<QCheckBox>(page, "CheckBox109");
    RadioButton1 = onPage<QRadioButton>(page, "RadioButton1", QStringLiteral("Влез"));
    // Radio buttons sharing a parent are exclusive by default, so checking RadioButton2 clears
    // this one, and one direction is selected from the start.
    RadioButton1->setChecked(true);
    RadioButton2 = onPage<QRadioButton>(page, "RadioButton2", QStringLiteral("Излез"));
    BitBtn3 = onPage<QPushButton>(page, "BitBtn3", QStringLiteral("Контирај"));
    Button20 = onPage<QPushButton>(page, "Button20", QStringLiteral("Тест"));
    BitBtn4 = onPage<QPushButton>(page, "BitBtn4", QStringLiteral("Раскнижи во финансии"));
    BitBtn4->setEnabled(false);
    PanelKontPreview = onPage<QWidget>(page, "PanelKontPreview");
}

void Tf_vi::BitBtn3Click() {}

void Tf_vi::Button20Click() {}

void Tf_vi::BitBtn4Click() {}

int Tf_vi::postavi_nalog(const QString&)
{
    return 0;
}

void Tf_vi::rasknizi_nalog(const QString&, const QString&, const QString&) {}

void Tf_vi::rasknizi_nalog2(const QString&, const QString&, const QString&) {}

} // namespace kovra::goods
