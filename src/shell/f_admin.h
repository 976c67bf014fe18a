#pragma once
// The workstation window: the tenant's registered workstations (their session
// records) with the settings an administrator keeps per workstation. Rows
// are edited, never added or removed here.

#include "data/query.h"
#include "ui/dbcontrols.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QListWidget>

namespace kovra::shell {

class Dm1Shell;

// The fiscal device kinds of vidfisk, as the window's legend lists them.
const QList<QPair<QString, QString>>& fiscalDeviceKinds();

class Tf_admin : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_admin(Dm1Shell& dm, QWidget* parent = nullptr);
    ~Tf_admin() override;

    data::Query* Qcomp = nullptr;
    data::DataSource* DQcomp = nullptr;
    ui::DBGrid* DBGrid1 = nullptr;
    ui::DBEdit* DBEdit1 = nullptr;      // system folder
    QListWidget* ListBox1 = nullptr;    // legend of the fiscal device kinds

protected:
    void FormShow() override;
    void FormClose() override;

private:
    Dm1Shell& m_dm;
};

extern Tf_admin* f_admin;

} // namespace kovra::shell
