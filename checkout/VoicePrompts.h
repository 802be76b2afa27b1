#pragma once
// The counter's spoken amounts (语音报价): a word ("总计", "收款", "找零") followed by the amount
// in capital numerals read character by character, each piece a WAV file of the folder "Sound"
// next to the program ("总计.wav", "捌.wav", "元.wav" ...). Missing files are passed over.
// Every announcement plays off the user-interface thread, and one at a time in the order they
// were started; the caller never waits.
#include <QString>
#include <QStringList>
#include <functional>

inline const QString VoiceTotal = QStringLiteral("总计");
inline const QString VoiceReceived = QStringLiteral("收款");
inline const QString VoiceChange = QStringLiteral("找零");

// The pieces of an announcement: the word, then each character of AmountInCapitals(amount).
QStringList VoicePromptPieces(const QString &word, double amount);

// Plays one WAV file to its end. The default plays on the system's audio output; tests record.
using VoicePlayer = std::function<void(const QString &file)>;
void SetVoicePlayer(VoicePlayer player); // empty: the default again

// Nothing for an amount of 0. Otherwise the announcement is queued and plays on its own thread.
// Without an audio output the prompts are silent; the operation log says so once a run.
void PlayVoicePrompt(const QString &word, double amount);
// Empty while prompts can be heard; otherwise why they are silent (the 语音报价 box's hint).
QString VoicePromptHint();
// Waits until every queued announcement has played (tests, and the program's end).
void WaitForVoicePrompts();
