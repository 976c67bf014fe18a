/*
 * Looks up captions and messages in term maps read from the database and writes the translated
 * text back into the control, or hands it to the caller. Forms and report layouts share one path:
 * loadTerms fills a map keyed by class and control name, a hit replaces the text, and in
 * collection mode a miss goes through collect to recordTerm. Prevedi keeps a separate map of free
 * texts for one language at a time. The session is asked for its language on each call, so a
 * switch takes effect without rebuilding this object.
 */
#include "shell/translation.h"

#include "data/connection.h"
#include "data/guard.h"
#include "data/transaction.h"
#include "shell/dm7shell.h"
#include "ui/dbgrid.h"
#include "ui/dialogs.h"
#include "ui/form.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace kovra::shell {

// The connection is held by reference and must outlive this object.
Translation::Translation(data::Connection& conn, SessionSource session)
    : m_conn(conn), m_session(std::move(session))
{
}

Translation::~Translation() = default;

// Runs one insert in its own transaction, so a recorded term does not depend on the rest of a form
// or report walk.
void Translation::recordTerm(const data::Sql& insert)
{
    // A copy of the session: it takes the rights given to setCollectionMode for this write only,
    // leaving the caller's session as it was.
    data::Session s = m_session();
    s.rights = m_rights;
    data::runTransaction(m_conn, [&](data::Connection& c) {
        data::guardWrite(c, data::WriteRule(s, data::Right("f_termini"), data::WriteScope::Any));
        c.exec(insert);
    });
}

// Tests run from the special to the general: QCheckBox and QRadioButton derive from
// QAbstractButton, so testing that first would file them as TButton. What matches nothing, such as
// a plain page widget, counts as a tab sheet.
QString Translation::termClass(const QObject* o)
{
    const QVariant k = o->property("klasa");
    if (k.isValid() && !k.toString().isEmpty())
        return k.toString();
    if (qobject_cast<const QCheckBox*>(o)) return QStringLiteral("TCheckBox");
    if (qobject_cast<const QRadioButton*>(o)) return QStringLiteral("TRadioButton");
    if (qobject_cast<const QAbstractButton*>(o)) return QStringLiteral("TButton");
    if (qobject_cast<const QLabel*>(o)) return QStringLiteral("TLabel");
    if (qobject_cast<const QMenu*>(o) || qobject_cast<const QAction*>(o)) return QStringLiteral("TMenuItem");
    if (qobject_cast<const QAbstractItemView*>(o)) return QStringLiteral("TDBGrid");
    return QStringLiteral("TTabSheet");
}

// "kovra::ui::Form" gives "Form"; without a colon lastIndexOf returns -1 and the whole name is
// kept.
QString Translation::formName(const QObject* form)
{
    const QString cls = QString::fromLatin1(form->metaObject()->className());
    return cls.mid(cls.lastIndexOf(QLatin1Char(':')) + 1);
}

// Returned as a shared pointer because a report translator keeps using its map after m_reports has
// moved on to another language.
std::shared_ptr<Translation::Terms> Translation::loadTerms(const QString& owner, int lng)
{
    auto terms = std::make_shared<Terms>();
    auto rs = m_conn.query("select fc,noch,descr from trans1 where (forma=?) and (lng=?) order by forma,klasa,controla",
                           {owner, lng});
    while (rs.next()) {
        const QString fc = rs.text(0);
        if (!terms->contains(fc))   // locate finds the first in the query's order
            terms->insert(fc, {rs.value(1).toInt(), rs.text(2)});
    }
    return terms;
}

void Translation::collect(Terms& terms, const QString& owner, int lng, const QString& klasa,
                          const QString& controla, const QString& caption)
{
    // Only language 1 stores the caption as its text; in the others descr stays empty, which
    // lookups treat as "keep the original".
    const QString descr = lng == 1 ? leftChars(caption, 100) : QString();
    const QString k = leftChars(klasa, 20);
    const QString c = leftChars(controla, 30);
    const QString fc = leftChars(k + QLatin1Char('#') + c, 50);
    recordTerm(data::Sql("insert into trans1(forma,klasa,controla,noch,lng,descr,fc) values(?,?,?,0,?,?,?)",
                         {leftChars(owner, 25), k, c, lng, descr, fc}));
    // Entered in the loaded map too, so the next lookup of this control finds it and does not
    // insert a second row.
    terms.insert(klasa + QLatin1Char('#') + controla, {0, descr});
}

// Does nothing for a null form or a language number of zero or less. Otherwise it looks up each
// named control and rewrites its caption in place.
void Translation::izberi_jazik2(QWidget* form)
{
    const int lng = m_session().lng;
    if (lng <= 0 || !form)
        return;
    const QString owner = formName(form);
    // An unseen form yields 0, which cannot equal a positive language, so it is always translated
    // the first time.
    if (m_mformi.value(owner, 0) == lng)
        return;
    m_mformi.insert(owner, lng);
    const auto terms = loadTerms(owner, lng);

    // One control: its caption is replaced by a usable term, or, when no
    // term exists, recorded in collection mode.
    auto apply = [&](const QString& klasa, const QString& name, const QString& caption, bool anyCaption,
                     const std::function<void(const QString&)>& set) {
        const auto it = terms->constFind(klasa + QLatin1Char('#') + name);
        if (it != terms->constEnd()) {
            // A term with a nonzero noch, or without text, leaves the caption alone but still
            // counts as known, so it is not collected again.
            if (it->noch == 0 && !it->descr.isEmpty())
                set(it->descr);
        } else if (m_collect && (anyCaption || caption.size() > 2)) {
            collect(*terms, owner, lng, klasa, name, caption);
        }
    };

    for (QObject* o : form->findChildren<QObject*>()) {
        // Terms are found by object name, so unnamed objects have no key; the qt_ names belong to
        // Qt's internal helpers.
        const QString name = o->objectName();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")))
            continue;
        const QString klasa = termClass(o);
        // Check boxes come before the general button branch and are collected whatever their
        // caption; a button reading "OK" is too short to be recorded.
        if (auto* cb = qobject_cast<QCheckBox*>(o)) {
            apply(klasa, name, cb->text(), true, [cb](const QString& t) { cb->setText(t); });
        } else if (auto* b = qobject_cast<QAbstractButton*>(o)) {
            apply(klasa, name, b->text(), false, [b](const QString& t) { b->setText(t); });
        } else if (auto* l = qobject_cast<QLabel*>(o)) {
            apply(klasa, name, l->text(), false, [l](const QString& t) { l->setText(t); });
        } else if (auto* m = qobject_cast<QMenu*>(o)) {
            apply(klasa, name, m->title(), false, [m](const QString& t) { m->setTitle(t); });
        } else if (auto* a = qobject_cast<QAction*>(o)) {
            // An action that opens a menu shows that menu's title, which the QMenu branch
            // translates.
            if (!a->isSeparator() && !a->menu())
                apply(klasa, name, a->text(), false, [a](const QString& t) { a->setText(t); });
        } else if (auto* g = qobject_cast<ui::DBGrid*>(o)) {
            // Each column has its own key, such as "grid.Col0", so reordering the defined columns
            // changes which term applies.
            for (int i = 0; i < g->columnCountDefined(); ++i) {
                QString title = g->column(i).title;
                if (title.isEmpty())
                    if (data::Field* f = g->columnField(i))
                        title = f->displayLabel();
                apply(klasa, name + QStringLiteral(".Col") + QString::number(i), title, false,
                      [g, i](const QString& t) {
                          g->column(i).title = t;
                          g->columnsChanged();
                      });
            }
        } else if (auto* v = qobject_cast<QAbstractItemView*>(o)) {
            QAbstractItemModel* model = v->model();
            if (!model)
                continue;
            for (int i = 0; i < model->columnCount(); ++i) {
                const QString title = model->headerData(i, Qt::Horizontal).toString();
                apply(klasa, name + QStringLiteral(".Col") + QString::number(i), title, false,
                      [model, i](const QString& t) { model->setHeaderData(i, Qt::Horizontal, t); });
            }
        } else if (auto* page = qobject_cast<QWidget*>(o)) {
            // A tab page: its caption is the tab's text.
            QWidget* stack = page->parentWidget();
            // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the
            // page's grandparent.
            auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
            const int idx = tabs ? tabs->indexOf(page) : -1;
            if (idx >= 0)
                apply(klasa, name, tabs->tabText(idx), false, [tabs, idx](const QString& t) { tabs->setTabText(idx, t); });
        }
    }
}

// The returned function captures this object and the current language: it must not outlive the
// object, and a language switch needs a new call. For a language of zero or less it is empty and
// must be tested before use.
Translation::ObjectTranslator Translation::izberi_jazik3(const QString& reportName)
{
    const int lng = m_session().lng;
    if (lng <= 0)
        return {};
    auto& entry = m_reports[reportName];
    if (entry.first != lng || !entry.second)
        entry = {lng, loadTerms(reportName, lng)};
    std::shared_ptr<Terms> terms = entry.second;
    const QString klasa = QStringLiteral("TfrxMemoView");
    return [this, terms, reportName, lng, klasa](const QString& name, const QString& text) -> QString {
        // These texts are returned unchanged and never looked up or collected.
        if (text.startsWith(QLatin1Char('[')) || name.startsWith(QLatin1String("frx")))
            return text;
        const auto it = terms->constFind(klasa + QLatin1Char('#') + name);
        if (it != terms->constEnd())
            return (it->noch == 0 && !it->descr.isEmpty()) ? it->descr : text;
        if (m_collect && text.size() > 2)
            collect(*terms, reportName, lng, klasa, name, text);
        return text;
    };
}

// Languages up to 1 return the text as written. For others the message map is filled on first use
// and kept until the language differs or languageChanged is called.
QString Translation::Prevedi(const QString& text)
{
    const int lng = m_session().lng;
    if (lng <= 1)
        return text;
    if (m_trans2Lng != lng) {
        m_trans2.clear();
        m_trans2Lng = lng;
        // The column of a language is descr followed by its number; a
        // language without a column has no message texts.
        const QString col = QStringLiteral("descr%1").arg(lng);
        const bool hasColumn = m_conn.columnExists(QStringLiteral("trans2"), col);
        // A column name cannot be a bound parameter, so it is quoted by identifier(). Without the
        // column the texts still load, with empty translations, so known ones are not collected
        // again.
        auto rs = m_conn.query(hasColumn ? "select descr1," + data::Connection::identifier(col) + " from trans2"
                                         : QByteArray("select descr1,'' from trans2"));
        while (rs.next())
            if (!m_trans2.contains(rs.text(0)))
                m_trans2.insert(rs.text(0), rs.text(1));
    }
    const auto it = m_trans2.constFind(text);
    if (it != m_trans2.constEnd())
        return it->isEmpty() ? text : *it;
    if (m_collect && !text.isEmpty()) {
        recordTerm(data::Sql("insert into trans2(descr1) values(?)", {leftChars(text, 100)}));
        m_trans2.insert(text, QString());
    }
    return text;
}

// The hooks are shared by all forms and dialogs and capture this object, so it must live as long
// as they can be called.
void Translation::installHooks()
{
    ui::Form::translator = [this](ui::Form& f) { izberi_jazik2(&f); };
    ui::Dialogs::translate = [this](const QString& text) { return Prevedi(text); };
}

// -1 matches no language, so the next translated message reloads the map even in the same
// language. Forms and reports compare languages themselves and need no reset.
void Translation::languageChanged()
{
    m_trans2Lng = -1;
    m_trans2.clear();
}

} // namespace kovra::shell
