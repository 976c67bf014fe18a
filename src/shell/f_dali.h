#pragma once
// "Предупредување": the prompt in front of the data import. The import can
// delete in bulk, so the operator types the access word; its search key
// matching opens the import window and closes the prompt. A wrong word does
// nothing; closing the prompt abandons the import.

#include "ui/form.h"

#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace kovra::shell {

class Tf_dali : public ui::DialogForm {
    Q_OBJECT
public:
    explicit Tf_dali(QWidget* parent = nullptr);
    ~Tf_dali() override;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* Edit1 = nullptr;   // the access word, shown as "*"

    // The access word (setting import.access_word), in search-key form.
    static QString accessWord();
    // Shows the data import window; set by that window.
    std::function<void()> openImport;

    void Edit1Change();

protected:
    void FormActivate() override;
};

extern Tf_dali* f_dali;

} // namespace kovra::shell
