// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/language.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

#include "ui/application.h"

namespace {

bool english = false;

bool Is(const QString& uiLanguage, QLatin1String code) {
  return uiLanguage.compare(code, Qt::CaseInsensitive) == 0 ||
         uiLanguage.startsWith(code + QLatin1Char('-'), Qt::CaseInsensitive) ||
         uiLanguage.startsWith(code + QLatin1Char('_'), Qt::CaseInsensitive);
}

}  // namespace

TLanguage ChooseLanguage(TInterfaceLanguage setting, const QStringList& uiLanguages) {
  if (setting == TInterfaceLanguage::Chinese) return TLanguage::Chinese;
  if (setting == TInterfaceLanguage::English) return TLanguage::English;
  for (const QString& uiLanguage : uiLanguages) {
    if (Is(uiLanguage, QLatin1String("zh"))) return TLanguage::Chinese;
    if (Is(uiLanguage, QLatin1String("en"))) return TLanguage::English;
  }
  return TLanguage::English;
}

bool UseLanguage(TLanguage language) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  // Qt's Chinese texts were installed with the application object.
  for (QTranslator* translator : app->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  english = false;
  if (language == TLanguage::Chinese) return InstallQtTranslations(QLocale(QLocale::Chinese, QLocale::China));
  auto* translator = new QTranslator(app);
  if (!translator->load(QStringLiteral(":/i18n/koravel_en.qm")) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
    return false;
  }
  english = true;
  return true;
}

bool SpeaksEnglish() {
  return english;
}
