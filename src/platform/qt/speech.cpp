// The program's own voice: the toolkit's text-to-speech (speech-dispatcher on
// Linux) in a Russian voice. Opened on the first text; a machine without such
// a voice says nothing. The test control records instead of speaking.
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QTextToSpeech>
#include <QVoice>

#include "platform/device_control.h"
#include "platform/qt/platform_qt.h"
#include "platform/screen_reading.h"

namespace {

struct Voice {
  bool tried = false;
  QPointer<QTextToSpeech> engine;
  bool brief = false;  // what is being said is to be said to its end
  QString next;        // what waits for it
};

Voice& TheVoice() {
  static Voice voice;
  return voice;
}

bool Russian(const QLocale& locale) { return locale.language() == QLocale::Russian; }

// The engine with a Russian voice, or null.
QTextToSpeech* OpenVoice() {
  Voice& v = TheVoice();
  if (v.tried) return v.engine;
  v.tried = true;
  EnsureApplication();
  auto* engine = new QTextToSpeech(QCoreApplication::instance());
  if (engine->state() == QTextToSpeech::Error) {
    delete engine;
    return nullptr;
  }
  bool found = false;
  for (const QLocale& locale : engine->availableLocales()) {
    if (!Russian(locale)) continue;
    engine->setLocale(locale);
    found = true;
    break;
  }
  if (!found || engine->availableVoices().isEmpty() || !Russian(engine->locale())) {
    delete engine;
    return nullptr;
  }
  // A verdict said to its end lets what waited for it be said.
  QObject::connect(engine, &QTextToSpeech::stateChanged, engine, [engine](QTextToSpeech::State s) {
    Voice& voice = TheVoice();
    if (s != QTextToSpeech::Ready || voice.next.isEmpty()) return;
    const QString text = voice.next;
    voice.next.clear();
    voice.brief = false;
    engine->say(text);
  });
  v.engine = engine;
  return engine;
}

}  // namespace

bool Speak(const std::u16string& text, bool brief) {
  DeviceControl& device = Device();
  if (device.recordSpeech) {
    if (device.voiceMissing) return false;
    device.spoken.push_back(text);
    return true;
  }
  QTextToSpeech* engine = OpenVoice();
  if (!engine) return false;
  Voice& v = TheVoice();
  const QString words = QStringOfWide(text);
  const bool speaking = engine->state() == QTextToSpeech::Speaking;
  if (speaking && v.brief) {
    v.next = words;  // after the verdict, and instead of anything that waited
    return true;
  }
  v.next.clear();
  if (speaking) engine->stop();
  v.brief = brief;
  engine->say(words);
  return true;
}
