// SPDX-License-Identifier: GPL-3.0-or-later
#include "sync/davxml.h"

#include <QCoreApplication>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <functional>

QString DavKey(const QString& ns, const char* local) {
  return ns + QLatin1Char('|') + QLatin1String(local);
}

const TDavProp* TDavResponse::Prop(const QString& key) const {
  const auto found = Props.find(key);
  return found != Props.end() ? &found->second : nullptr;
}

int StatusOfLine(const QString& line) {
  const QStringList parts = line.simplified().split(QLatin1Char(' '));
  if (parts.size() < 2 || !parts[0].startsWith(QLatin1String("HTTP/"))) return 0;
  bool ok = false;
  const int status = parts[1].toInt(&ok);
  return ok ? status : 0;
}

namespace {

bool Is(const QXmlStreamReader& xml, const QString& ns, const char* local) {
  return xml.namespaceUri() == ns && xml.name() == QLatin1String(local);
}

// Reads one <propstat>: its props, then gives each the propstat's status.
void ReadPropstat(QXmlStreamReader& xml, TDavResponse& response, int& depth, int maxDepth) {
  std::vector<QString> keys;
  std::vector<TDavProp> props;
  int status = 0;
  const int base = depth;
  // Inside <prop>: the element directly under it is a property.
  bool inProp = false;
  int propLevel = 0;
  TDavProp* current = nullptr;
  bool inHref = false;
  QString href;
  while (!xml.atEnd()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (++depth > maxDepth) {
        xml.raiseError(QStringLiteral("XML nested too deep"));
        return;
      }
      if (!inProp && Is(xml, kDav, "prop")) {
        inProp = true;
        propLevel = depth;
      } else if (inProp && depth == propLevel + 1) {
        keys.push_back(xml.namespaceUri().toString() + QLatin1Char('|') + xml.name().toString());
        props.emplace_back();
        current = &props.back();
      } else if (current) {
        if (Is(xml, kDav, "href")) {
          inHref = true;
          href.clear();
        }
        current->Names << xml.namespaceUri().toString() + QLatin1Char('|') + xml.name().toString();
        const QStringView comp = xml.attributes().value(QLatin1String("name"));
        if (!comp.isEmpty()) current->Names << comp.toString();
      } else if (!inProp && Is(xml, kDav, "status")) {
        status = StatusOfLine(xml.readElementText(QXmlStreamReader::IncludeChildElements));
        --depth;
      }
    } else if (token == QXmlStreamReader::Characters) {
      if (current) current->Text += xml.text();
      if (inHref) href += xml.text();
    } else if (token == QXmlStreamReader::EndElement) {
      if (inHref && Is(xml, kDav, "href")) {
        inHref = false;
        if (current) current->Hrefs << href.trimmed();
      }
      if (inProp && depth == propLevel + 1) current = nullptr;
      if (inProp && depth == propLevel) inProp = false;
      if (depth-- == base) break;
    }
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    props[i].Status = status;
    props[i].Text = props[i].Text.trimmed();
    // A property found wins over the same one reported missing.
    auto [it, added] = response.Props.emplace(keys[i], props[i]);
    if (!added && status == 200) it->second = props[i];
  }
}

}  // namespace

TMultiStatus ParseMultiStatus(const QByteArray& body, int maxDepth) {
  TMultiStatus result;
  QXmlStreamReader xml(body);
  int depth = 0;
  bool sawRoot = false;
  TDavResponse* response = nullptr;
  int responseDepth = 0;
  while (!xml.atEnd() && !xml.hasError()) {
    const auto token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      if (++depth > maxDepth) {
        xml.raiseError(QStringLiteral("XML nested too deep"));
        break;
      }
      if (depth == 1) {
        if (!Is(xml, kDav, "multistatus")) {
          result.Error = QCoreApplication::translate("davxml", "服务器的回答不是 multistatus");
          return result;
        }
        sawRoot = true;
      } else if (depth == 2 && Is(xml, kDav, "response")) {
        result.Responses.emplace_back();
        response = &result.Responses.back();
        responseDepth = depth;
      } else if (depth == 2 && Is(xml, kDav, "sync-token")) {
        result.SyncToken = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
        --depth;
      } else if (response && depth == responseDepth + 1) {
        if (Is(xml, kDav, "href")) {
          response->Href = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
          --depth;
        } else if (Is(xml, kDav, "status")) {
          response->Status = StatusOfLine(xml.readElementText(QXmlStreamReader::IncludeChildElements));
          --depth;
        } else if (Is(xml, kDav, "propstat")) {
          ReadPropstat(xml, *response, depth, maxDepth);
        }
      }
    } else if (token == QXmlStreamReader::EndElement) {
      if (response && depth == responseDepth) response = nullptr;
      --depth;
    }
  }
  if (xml.hasError()) {
    result.Responses.clear();
    result.Error = QCoreApplication::translate("davxml", "服务器的回答不是可读的 XML：%1").arg(xml.errorString());
  } else if (!sawRoot) {
    result.Error = QCoreApplication::translate("davxml", "服务器的回答是空的");
  }
  return result;
}

namespace {

QByteArray Document(const std::function<void(QXmlStreamWriter&)>& body) {
  QByteArray out;
  QXmlStreamWriter xml(&out);
  xml.writeStartDocument();
  xml.writeNamespace(kDav, QStringLiteral("D"));
  xml.writeNamespace(kCalDav, QStringLiteral("C"));
  body(xml);
  xml.writeEndDocument();
  return out;
}

void WriteProps(QXmlStreamWriter& xml, const QStringList& props) {
  xml.writeStartElement(kDav, QStringLiteral("prop"));
  for (const QString& key : props) {
    const qsizetype bar = key.indexOf(QLatin1Char('|'));
    xml.writeEmptyElement(key.left(bar), key.mid(bar + 1));
  }
  xml.writeEndElement();
}

}  // namespace

QByteArray PropfindBody(const QStringList& props) {
  return Document([&](QXmlStreamWriter& xml) {
    xml.writeStartElement(kDav, QStringLiteral("propfind"));
    WriteProps(xml, props);
    xml.writeEndElement();
  });
}

QByteArray SyncCollectionBody(const QString& token) {
  return Document([&](QXmlStreamWriter& xml) {
    xml.writeStartElement(kDav, QStringLiteral("sync-collection"));
    xml.writeTextElement(kDav, QStringLiteral("sync-token"), token);
    xml.writeTextElement(kDav, QStringLiteral("sync-level"), QStringLiteral("1"));
    WriteProps(xml, {DavKey(kDav, "getetag")});
    xml.writeEndElement();
  });
}

QByteArray MultigetBody(const QStringList& hrefs) {
  return Document([&](QXmlStreamWriter& xml) {
    xml.writeStartElement(kCalDav, QStringLiteral("calendar-multiget"));
    WriteProps(xml, {DavKey(kDav, "getetag"), DavKey(kCalDav, "calendar-data")});
    for (const QString& href : hrefs) xml.writeTextElement(kDav, QStringLiteral("href"), href);
    xml.writeEndElement();
  });
}

QByteArray MkcalendarBody(const QString& displayName) {
  return Document([&](QXmlStreamWriter& xml) {
    xml.writeStartElement(kCalDav, QStringLiteral("mkcalendar"));
    xml.writeStartElement(kDav, QStringLiteral("set"));
    xml.writeStartElement(kDav, QStringLiteral("prop"));
    xml.writeTextElement(kDav, QStringLiteral("displayname"), displayName);
    xml.writeStartElement(kCalDav, QStringLiteral("supported-calendar-component-set"));
    xml.writeStartElement(kCalDav, QStringLiteral("comp"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("VEVENT"));
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
    xml.writeEndElement();
  });
}
