#pragma once
// "ЛОН": the lohn window. Its page "FA" lists the work orders of the
// current kind of the session's client over all years, by start and code;
// the list's current order stands in the number box. The kinds list above
// behaves as the work-order window's. The other pages have no content yet.

#include "data/query.h"
#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLineEdit>
#include <QTabWidget>

namespace kovra::production {

class Dm3Production;

class Tf_lon : public ui::Form {
    Q_OBJECT
public:
    explicit Tf_lon(Dm3Production& dm3, QWidget* parent = nullptr);

    void otvori();
    void chooseKind(const QString& rn_vid);
    void kindsTitleClick();

    ui::DBGrid* DBGrid56;    // kinds
    QTabWidget* PageControl1;
    ui::DBGrid* DBGrid1;     // orders of the kind over all years
    QLineEdit* cobo1;        // the current order's number

    data::Query Qlon_lista;
    data::DataSource DQlon_lista{&Qlon_lista};

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    Dm3Production& m_dm3;
};

extern Tf_lon* f_lon;

} // namespace kovra::production
