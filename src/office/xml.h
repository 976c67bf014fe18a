#pragma once
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>

namespace kovra::office {

enum class XmlEncoding { Utf8, Utf16 };

// What the document's first line says: the version and the encoding the
// bytes are in, the version alone, or no declaration at all (the formats
// that receive them say which).
enum class XmlDeclaration { WithEncoding, WithoutEncoding, None };

// An XML document to build and write in the encoding a format demands.
class XmlDocument
{
public:
    explicit XmlDocument(XmlEncoding encoding = XmlEncoding::Utf8, bool standalone = false,
                         XmlDeclaration declaration = XmlDeclaration::WithEncoding);

    // The root element; with a namespace it becomes the default one
    // (or the prefix's, for "p:name").
    QDomElement createRoot(const QString& name, const QString& namespaceUri = {});
    QDomDocument& dom() { return m_dom; }
    const QDomDocument& dom() const { return m_dom; }

    // indent < 0 writes everything on one line. UTF-16 is little endian with a
    // byte order mark; UTF-8 has none.
    QByteArray toBytes(int indent = 2) const;
    // Written whole or not at all.
    void save(const QString& path, int indent = 2) const;

private:
    QDomDocument m_dom;
    XmlEncoding m_encoding;
};

// Children: appendElement(parent, "Iznos", amount.toString(2)).
QDomElement appendElement(QDomElement parent, const QString& name, const QString& text = {});
QDomElement appendElementNS(QDomElement parent, const QString& namespaceUri, const QString& qualifiedName,
                            const QString& text = {});
// Declares xmlns:prefix on the element.
void declareNamespace(QDomElement element, const QString& prefix, const QString& namespaceUri);

// Reads a file in whatever encoding its declaration or byte order mark says.
// Throws FileError naming file, line and column when it is not well formed.
QDomDocument readXmlFile(const QString& path, bool namespaceProcessing = false);
QDomDocument readXml(const QByteArray& data, const QString& sourceName, bool namespaceProcessing = false);

// The first child element with the tag (local name when the document was
// read with namespaces); requireChild throws naming the line of parent.
QDomElement firstChild(const QDomElement& parent, const QString& name);
QDomElement requireChild(const QDomElement& parent, const QString& name, const QString& sourceName);
QString childText(const QDomElement& parent, const QString& name);

} // namespace kovra::office
