// Another program's window under a title of the game's, for the Windows smoke
// test: it ignores WM_CLOSE, and the installer must neither close it nor take
// it for the game.
//   foreign_window.exe TITLE

#include <windows.h>

namespace {

LRESULT CALLBACK handle(HWND window, UINT message, WPARAM w, LPARAM l)
{
    if (message == WM_CLOSE)
        return 0; // stays open
    if (message == WM_DESTROY)
        PostQuitMessage(0);
    return DefWindowProcW(window, message, w, l);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR title, int)
{
    WNDCLASSW kind{};
    kind.lpfnWndProc = handle;
    kind.hInstance = instance;
    kind.lpszClassName = L"MozaikaTestForeignWindow";
    RegisterClassW(&kind);
    CreateWindowW(kind.lpszClassName, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, nullptr, nullptr,
                  instance, nullptr);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return 0;
}
