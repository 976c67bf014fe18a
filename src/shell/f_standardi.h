#pragma once
// "Стандарди": the marks the session client's printed documents carry by
// their standard, one row per document, edited in the grid. The dataset
// and its rules belong to the ledger's reports, which print the marks.

#include "ui/dbgrid.h"
#include "ui/form.h"

#include <QLabel>

#include <functional>

namespace kovra::data {
class Query;
}

namespace kovra::shell {

class Dm1Shell;

class Tf_standardi : public ui::Form {
    Q_OBJECT
public:
    Tf_standardi(Dm1Shell& dm, data::Query& standards, QWidget* parent = nullptr);
    ~Tf_standardi() override;

    QLabel* Label1 = nullptr;        // "Обележување на документите по стандард за " + client
    ui::DBGrid* DBGrid1 = nullptr;   // #, Документ, Ознака, Втор ред

    // Reads the session client's rows; set by the owner of the dataset.
    std::function<void()> reopen;

protected:
    void FormShow() override;
    void FormActivate() override;
    void FormClose() override;

private:
    Dm1Shell& m_dm;
    data::Query& m_standards;
};

extern Tf_standardi* f_standardi;

} // namespace kovra::shell
