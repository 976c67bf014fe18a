#pragma once
// "Edition": the program's versions with the changes each brought, read
// only, standing on the newest.

#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>

namespace kovra::shell {

class Dm1Shell;

class Tf_verzija : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_verzija(Dm1Shell& dm, QWidget* parent = nullptr);
    ~Tf_verzija() override;

    QLabel* Label1 = nullptr;          // "Сите верзии на програмот со измени"
    ui::DBGrid* DBGrid1 = nullptr;     // date and changes, six versions in view

protected:
    void FormActivate() override;

private:
    Dm1Shell& m_dm;
};

extern Tf_verzija* f_verzija;

} // namespace kovra::shell
