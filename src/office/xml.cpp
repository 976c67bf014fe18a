/*
 * Builds XML documents in memory and turns them into bytes or files, and reads XML back into Qt
 * DOM trees with errors that name the source and position. For writing, the constructor puts the
 * declaration first, createRoot adds the single root, the append helpers fill it, and save writes
 * what toBytes encodes. For reading, readXmlFile passes the bytes to readXml, and firstChild is
 * the lookup on which requireChild and childText rest.
 */
#include "office/xml.h"

#include "core/errors.h"

#include <QFile>
#include <QSaveFile>
#include <QStringEncoder>

namespace kovra::office {

// The declaration is added before anything else because XML allows it only at the very start.
// UTF-8 with standalone gives version="1.0" encoding="UTF-8" standalone="yes"; with None the
// standalone flag has no effect.
XmlDocument::XmlDocument(XmlEncoding encoding, bool standalone, XmlDeclaration declaration) : m_encoding(encoding)
{
    if (declaration == XmlDeclaration::None)
        return;
    QString text = QStringLiteral("version=\"1.0\"");
    if (declaration == XmlDeclaration::WithEncoding)
        text += QStringLiteral(" encoding=\"%1\"")
                    .arg(encoding == XmlEncoding::Utf16 ? QStringLiteral("UTF-16") : QStringLiteral("UTF-8"));
    if (standalone)
        text += QStringLiteral(" standalone=\"yes\"");
    m_dom.appendChild(m_dom.createProcessingInstruction(QStringLiteral("xml"), text));
}

QDomElement XmlDocument::createRoot(const QString& name, const QString& namespaceUri)
{
    if (!m_dom.documentElement().isNull())
        throw core::KovraError(QStringLiteral("The XML document already has a root element"));
    QDomElement root = namespaceUri.isEmpty() ? m_dom.createElement(name) : m_dom.createElementNS(namespaceUri, name);
    m_dom.appendChild(root);
    return root;
}

QByteArray XmlDocument::toBytes(int indent) const
{
    const QString text = m_dom.toString(indent);
    // The DOM text carries no byte encoding of its own, so this choice has to agree with the
    // declaration, which the constructor took from the same value.
    if (m_encoding == XmlEncoding::Utf8)
        return text.toUtf8();
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    return encoder.encode(text);
}

void XmlDocument::save(const QString& path, int indent) const
{
    const QByteArray bytes = toBytes(indent);
    // QSaveFile replaces the target only in commit, so a failed open or a short write leaves an
    // existing file untouched.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw core::FileError(QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString()));
}

QDomElement appendElement(QDomElement parent, const QString& name, const QString& text)
{
    QDomDocument doc = parent.ownerDocument();
    QDomElement child = doc.createElement(name);
    // Empty text adds no text node, so the element stays childless.
    if (!text.isEmpty())
        child.appendChild(doc.createTextNode(text));
    parent.appendChild(child);
    return child;
}

QDomElement appendElementNS(QDomElement parent, const QString& namespaceUri, const QString& qualifiedName,
                            const QString& text)
{
    QDomDocument doc = parent.ownerDocument();
    QDomElement child = doc.createElementNS(namespaceUri, qualifiedName);
    if (!text.isEmpty())
        child.appendChild(doc.createTextNode(text));
    parent.appendChild(child);
    return child;
}

void declareNamespace(QDomElement element, const QString& prefix, const QString& namespaceUri)
{
    element.setAttribute(prefix.isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + prefix, namespaceUri);
}

QDomDocument readXml(const QByteArray& data, const QString& sourceName, bool namespaceProcessing)
{
    QDomDocument doc;
    QString message;
    int line = 0;
    int column = 0;
    if (!doc.setContent(data, namespaceProcessing, &message, &line, &column))
        throw core::FileError(QStringLiteral("%1: line %2, column %3: %4").arg(sourceName).arg(line).arg(column).arg(message));
    return doc;
}

QDomDocument readXmlFile(const QString& path, bool namespaceProcessing)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw core::FileError(QStringLiteral("%1 cannot be read: %2").arg(path, file.errorString()));
    return readXml(file.readAll(), path, namespaceProcessing);
}

QDomElement firstChild(const QDomElement& parent, const QString& name)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // In a tree read with namespaces, "x:row" is found as "row" or "x:row"; otherwise
        // localName is empty and only the full tag matches.
        if (e.tagName() == name || (!e.localName().isEmpty() && e.localName() == name))
            return e;
    }
    return {};
}

QDomElement requireChild(const QDomElement& parent, const QString& name, const QString& sourceName)
{
    QDomElement child = firstChild(parent, name);
    if (child.isNull())
        throw core::FileError(QStringLiteral("%1: line %2: element <%3> has no <%4>")
                                  .arg(sourceName)
                                  .arg(parent.lineNumber())
                                  .arg(parent.tagName(), name));
    return child;
}

QString childText(const QDomElement& parent, const QString& name)
{
    // A missing child and an empty one both give an empty string, since text() of a null element
    // is empty.
    return firstChild(parent, name).text();
}

} // namespace kovra::office
