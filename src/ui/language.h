// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The interface's language. Chinese is the program's own: its texts are in
// the code and need nothing installed. English comes from the translation
// built into the program (translations/koravel_en.ts, compiled to
// ":/i18n/koravel_en.qm").

#include <QStringList>

#include "store/settings.h"

enum class TLanguage { Chinese, English };

// What the setting asks for, or with TInterfaceLanguage::System what the
// desktop's languages say (most wanted first, as QLocale::uiLanguages gives
// them, e.g. "zh-CN", "en-US"): the first of them the program speaks,
// English when it speaks none of them.
TLanguage ChooseLanguage(TInterfaceLanguage setting, const QStringList& uiLanguages);

// Makes language the running application's: drops the translators installed
// so far (Qt's own Chinese texts among them) and installs those of language,
// Qt's own Chinese texts with Chinese. Needs the application object. False
// when a translation could not be loaded.
bool UseLanguage(TLanguage language);

// True while the English texts are installed.
bool SpeaksEnglish();
