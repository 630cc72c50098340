// The game-name field (the new-game screens will hold it) and the transfer
// test (the network will answer it).
#include "screens/map_dialog_calls.hpp"

#include "base/guard.hpp"
#include "rules/game_header.hpp"
#include "ui/edit_field.hpp"
#include "ui/window.hpp"

namespace vantor {

void AddGameNameField(Window* window, int x, int y, const char* name) {
    if (window == nullptr) return;
    const int width = window->GetRect().x1 - window->GetRect().x0 - 2 * x;
    EditField* field = NewEditField(window, name != nullptr ? name : "", 11, 239, kGameNameLength,
                                    x, y, width, nullptr, 0);
    if (field != nullptr) field->SetId(kGameNameFieldId);
}

const char* GetGameNameField(Element* element) {
    Window* window = element != nullptr ? element->GetWindow() : nullptr;
    if (window == nullptr) return nullptr;
    auto* field = dynamic_cast<EditField*>(window->FindById(kGameNameFieldId));
    return field != nullptr ? field->Text() : nullptr;
}

bool IsTransferIdle() {
    return true;
}

}  // namespace vantor
