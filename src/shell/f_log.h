#pragma once
// The activity log viewer: the rows of the session's client and year, and
// the rows by operator, day and workstation. Everything is read only.

#include "data/query.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QTabWidget>

namespace kovra::shell {

class Dm1Shell;

class Tf_log : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_log(Dm1Shell& dm, QWidget* parent = nullptr);
    ~Tf_log() override;

    data::Query* Qlog_1 = nullptr;   // client and year
    data::Query* Qlog_2 = nullptr;   // operators of the calendar year
    data::Query* Qlog_3 = nullptr;   // days and workstations of the operator
    data::Query* Qlog_4 = nullptr;   // rows of the day and workstation
    data::DataSource* DQlog_1 = nullptr;
    data::DataSource* DQlog_2 = nullptr;
    data::DataSource* DQlog_3 = nullptr;
    data::DataSource* DQlog_4 = nullptr;

    QTabWidget* PageControl1 = nullptr;
    ui::DBGrid* DBGrid1 = nullptr;
    ui::DBGrid* DBGrid2 = nullptr;
    ui::DBGrid* DBGrid3 = nullptr;
    ui::DBGrid* DBGrid4 = nullptr;

protected:
    void FormShow() override;
    void FormClose() override;

private:
    Dm1Shell& m_dm;
};

extern Tf_log* f_log;

} // namespace kovra::shell
