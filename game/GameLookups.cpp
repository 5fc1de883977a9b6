#include "game/GameLookups.h"

#include "framework/Text.h"
#include "game/GameFrame.h"
#include "game/Lookups.h"

namespace game {

void GameLookups::Start(HWND window, UINT message, const config::GlobalSettings& settings,
                        const std::string& serverNumber) {
    m_runner.NotifyTo(window, message);
    m_runner.Start(UserNameJob(settings));
    m_runner.Start(ServerNameJob(settings, serverNumber));
}

bool GameLookups::TakeAnswers(GameFrame& frame) {
    bool changed = false;
    for (const LookupAnswer& answer : m_runner.TakeAnswers()) {
        if (answer.outcome.failureText != nullptr) m_refusals.push_back(answer.outcome.failureText);
        if (!answer.outcome.taken) continue;
        switch (answer.kind) {
            case LookupKind::UserName: frame.SetUserName(answer.text); break;
            case LookupKind::ServerName:
                m_serverName = answer.text;
                frame.TakeLateServerName(answer.titleWithServerName);
                break;
            case LookupKind::ChatUrl: continue;
        }
        changed = true;
    }
    return changed;
}

void GameLookups::ReportRefusals(HWND owner, const std::u16string& caption) {
    if (m_reporting) return;
    m_reporting = true;
    while (!m_refusals.empty()) {
        const wchar_t* text = m_refusals.front();
        m_refusals.pop_front();
        if (text != nullptr) ::MessageBoxW(owner, text, framework::Wide(caption).c_str(), MB_OK | MB_ICONWARNING);
    }
    m_reporting = false;
}

}  // namespace game
