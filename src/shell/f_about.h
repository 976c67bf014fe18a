#pragma once
// "About": the product, its version and release date, and the session's
// tenant. Two quiet switches: a double click on the picture opens the
// activity log for an administrator, a click on "Kovra" shows or hides the
// masked clients among the tiles.

#include "ui/commandlabel.h"
#include "ui/form.h"

#include <QLabel>

namespace kovra::shell {

class Dm1Clients;
class Dm1Shell;

// A picture that answers a double click.
class DoubleClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class Tf_about : public ui::Form {
    Q_OBJECT
public:
    Tf_about(Dm1Shell& dm, Dm1Clients& clients, QWidget* parent = nullptr);
    ~Tf_about() override;

    DoubleClickLabel* Image1 = nullptr;   // the picture
    ui::ClickLabel* Label1 = nullptr;     // "Kovra"
    QLabel* Label2 = nullptr;             // product name
    QLabel* Label3 = nullptr;             // "Version: 2.01"
    QLabel* Label4 = nullptr;             // "Last release:"
    QLabel* Label5 = nullptr;             // the release date
    QLabel* Label6 = nullptr;             // the tenant's description
    QLabel* Label7 = nullptr;             // the tenant's number

    // The activity log, for an administrator only.
    void Image1DblClick();
    // Masked clients shown among the tiles, or hidden again.
    void Label1Click();

protected:
    void FormActivate() override;

private:
    Dm1Shell& m_dm;
    Dm1Clients& m_clients;
};

extern Tf_about* f_about;

} // namespace kovra::shell
