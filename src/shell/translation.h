#pragma once
// Translation of forms, reports and messages into the session language from
// the term tables trans1 (forms and reports, by control) and trans2 (free
// texts), and the collection of missing terms for translators.

#include "shell/session_view.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <memory>

class QWidget;

namespace kovra::data {
class Connection;
class Sql;
} // namespace kovra::data

namespace kovra::shell {

class Translation {
public:
    Translation(data::Connection& conn, SessionSource session);
    ~Translation();

    // Collection mode (nolimit), for an operator whose rights hold it
    // (Rights::collectionMode): missing terms are recorded, each in a
    // transaction that passes data::guardWrite for the collection right
    // (f_termini) with the session and those rights. The terms are the
    // installation's, beyond any year.
    void setCollectionMode(const data::Rights& operatorRights)
    {
        m_rights = operatorRights;
        m_collect = operatorRights.collectionMode();
    }
    bool collectionMode() const { return m_collect; }

    // izberi_jazik2: the captions of one form, walking its controls by name.
    // A form is translated once per language; the next activation in the
    // same language reads nothing.
    void izberi_jazik2(QWidget* form);

    // izberi_jazik3: a per-object translator for one report layout, to hand
    // to the report engine. The terms are read once per report and language.
    using ObjectTranslator = std::function<QString(const QString& objectName, const QString& text)>;
    ObjectTranslator izberi_jazik3(const QString& reportName);

    // Prevedi: one free text in the session language.
    QString Prevedi(const QString& text);

    // After a language switch: message texts are read again.
    void languageChanged();

    // The term class of a control ("TLabel", "TBitBtn", "TDBGrid"...): the
    // control's "klasa" property when set, else the class its kind had in
    // the term tables.
    static QString termClass(const QObject* o);
    // The form's name in the term tables: its class name without namespace.
    static QString formName(const QObject* form);

    // Makes this the form kit's translation: every form's texts and every
    // dialog's message. Reports take izberi_jazik3 of their layout's name.
    void installHooks();

private:
    struct Term { int noch = 0; QString descr; };
    using Terms = QHash<QString, Term>;
    std::shared_ptr<Terms> loadTerms(const QString& owner, int lng);
    void collect(Terms& terms, const QString& owner, int lng, const QString& klasa, const QString& controla,
                 const QString& caption);
    void recordTerm(const data::Sql& insert);

    data::Connection& m_conn;
    SessionSource m_session;
    bool m_collect = false;
    data::Rights m_rights;   // of the collecting operator
    QHash<QString, int> m_mformi;                          // form -> language last applied
    QHash<QString, QPair<int, std::shared_ptr<Terms>>> m_reports;
    int m_trans2Lng = -1;                                  // language of the loaded message texts
    QHash<QString, QString> m_trans2;
};

} // namespace kovra::shell
