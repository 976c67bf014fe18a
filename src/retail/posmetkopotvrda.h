#pragma once
// "По сметкопотврда": after a bill confirmation was shown, the operator
// chooses how the bill is closed: without a fiscal receipt, with one, or
// not yet. The dialog cannot be closed without choosing.

#include <QDialog>

class QPushButton;

namespace kovra::retail {

class Tf_posmetkopotvrda : public QDialog {
    Q_OBJECT
public:
    explicit Tf_posmetkopotvrda(QWidget* parent = nullptr);

    // What was chosen.
    static constexpr int kNone = -1;       // no button pressed
    static constexpr int kLeaveOpen = 0;   // Button3: the bill stays open
    static constexpr int kNoFiscal = 1;    // "Без фискална сметка"
    static constexpr int kFiscal = 2;      // "Со фискална сметка"

    bool moze = false;     // a button was pressed
    int fisiline = kNone;

    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;

    // moze and fisiline reset and the form translated.
    void FormActivate();

    // Shows the dialog modally; what was chosen.
    static int ask(QWidget* parent);

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void choose(int value);
};

} // namespace kovra::retail
