#!/usr/bin/env bash
# The Windows packages played as a player plays them, under Wine on an X
# server with openbox, in a Wine prefix of their own:
#   - the installer installs silently for the current user with its two
#     Start-menu shortcuts, its Apps & features entry and «Добавить в Мозаику»
#     on photos; mozaika-pictures adds a photo under a Cyrillic name;
#   - the verb's command, run on two Cyrillic-named photos at once as Explorer
#     runs it, opens one window that adds both with Enter;
#   - the installed game, started from another folder, has its icon and one
#     task bar entry, stays one copy, plays every mode with the mouse (a deal,
#     a drag onto a cell, a right-click turn in the rotation modes, back;
#     the 2x2 mode from the keyboard alone, and a turn by the key marked R
#     in the Russian layout),
#     deals the added photo, and ends from "Выход"; its scratch file lands in
#     %LOCALAPPDATA%\mozaika and the installed files stay as they were, the
#     game's pictures there being hard links of them; at 150 % on 1024 x 768
#     its panel is whole;
#   - installing again changes nothing, the next start links the new files
#     (no second copies), and a picture the player changed through its hard
#     link stays theirs through it and the uninstall; the
#     silent uninstaller closes the running game and «Мои картинки» with its
#     dialog open (and not another program's window titled «Мозаика»),
#     leaves nothing of the install and
#     keeps the player's folder; installing for everyone goes to Program
#     Files and comes out again; through the pages, «Для всех», «Назад»,
#     «Только для меня» installs into the player's own programs folder, and
#     installing it again shows a last page whose desktop tick is followed;
#   - the portable zip, unpacked into a folder with a Cyrillic name, finds its
#     library from its command and plays with its scratch file beside it.
#   smoke.sh <setup.exe> <portable.zip> <foreign_window.exe>
# MOZAIKA_TEST_TOOLS names the folder of screen_geometry and screen_probe
# (built for Linux).
set -euo pipefail

if [ "${1:-}" = "--inside" ]; then
  setup=$2
  zip=$3
  work=$4
  foreign=$5
  test_name=windows
  source "$(dirname "$0")/../xsession.sh"
  pids=()
  cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wineserver -k 2>/dev/null || true
  }
  trap cleanup EXIT

  # The keyboard of most of our players: every key below is pressed in the
  # Russian layout, set before Wine starts (Wine reads it at its start).
  setxkbmap ru
  # Without a window manager every window Wine hides costs it seconds.
  openbox --sm-disable >/dev/null 2>&1 &
  pids+=($!)
  until_true xprop -root _NET_SUPPORTING_WM_CHECK >/dev/null 2>&1 || fail "openbox did not start"

  source "$(dirname "$0")/../../scripts/lib.sh"
  export WINEPREFIX="$work/wine"
  mozaika_wine_settings
  wineboot --init >/dev/null 2>&1 || fail "Wine cannot make its prefix"
  drive_c="$WINEPREFIX/drive_c"
  user_home="$drive_c/users/$(id -un)"
  programs="$user_home/AppData/Local/Programs/Mozaika"
  start_menu="$user_home/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Мозаика"
  players="$user_home/AppData/Local/mozaika"
  game_exe="C:\\users\\$(id -un)\\AppData\\Local\\Programs\\Mozaika\\mozaika.exe"
  # The files with their sizes and times, and the folders (whose times tell
  # only that something came and went, such as an uninstall's lock file).
  snapshot() { (cd "$1" && find . \( -type d -printf '%p %y\n' \) -o -printf '%p %y %s %T@\n' | sort); }
  windows_path() { echo "Z:${1//\//\\}"; }
  # A registry key as text (reg export writes UTF-16).
  registry() {
    rm -f "$work/key.reg"
    wine reg export "$1" "$work/key.reg" >/dev/null 2>&1 || return 1
    iconv -f UTF-16LE -t UTF-8 "$work/key.reg" | tr -d '\r'
  }
  uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Mozaika'
  verb_key() { echo "HKCU\\Software\\Classes\\SystemFileAssociations\\$1\\shell\\Mozaika.AddPicture"; }
  listed() { grep -q "$2" "$players/Images/Diruriz/$1/Spisok.txt" 2>/dev/null; }
  in_every_mode() {
    local mode
    for mode in 2x2 3x3 4x4 Povorot_2x2 Povorot_3x3 Povorot_4x4; do listed "$mode" "$1" || return 1; done
  }
  windows_shown() {
    local window
    for window in $(visible_windows --name .); do xdotool getwindowname "$window"; done |
      tr '\n' '|'
  }

  # ---- the installer: for the current user, silently ----
  associations=HKCU\\Software\\Classes\\SystemFileAssociations
  registry "$associations" >/dev/null 2>&1 && had_associations=1 || had_associations=0
  wine "$setup" /S || fail "the installer failed"
  [ -f "$programs/mozaika.exe" ] || fail "nothing was installed in %LOCALAPPDATA%\\Programs\\Mozaika"
  [ -f "$programs/mozaika-pictures-gui.exe" ] || fail "the window «Мои картинки» was not installed"
  [ -f "$programs/mozaika.installed" ] || fail "the installer did not mark its install"
  [ -f "$start_menu/Мозаика.lnk" ] || fail "no Start-menu shortcut \"Мозаика\""
  [ -f "$start_menu/Мои картинки.lnk" ] || fail "no Start-menu shortcut \"Мои картинки\""
  [ -z "$(find "$start_menu" -iname '*uninstall*')" ] || fail "an uninstall shortcut in the Start menu"
  desktop_shortcut() { [ -f "$user_home/Desktop/Мозаика.lnk" ] || [ -f "$HOME/Desktop/Мозаика.lnk" ]; }
  desktop_shortcut || fail "no desktop shortcut \"Мозаика\""
  entry=$(registry "$uninstall_key") || fail "no entry in Apps & features"
  for value in '"DisplayName"="Мозаика"' '"DisplayVersion"="1.0"' '"Publisher"="Разработчики «Мозаики»"' \
               '"EstimatedSize"=dword:' '"InstallLocation"=' '"DisplayIcon"=' '"QuietUninstallString"='; do
    echo "$entry" | grep -qF "$value" || fail "Apps & features lacks $value: $entry"
  done
  for ext in .jpg .jpeg .png .bmp; do
    verb=$(registry "$(verb_key $ext)") || fail "no «Добавить в Мозаику» for $ext"
    echo "$verb" | grep -qF '@="Добавить в Мозаику"' || fail "the $ext verb is not named «Добавить в Мозаику»: $verb"
  done
  installed=$(snapshot "$programs")

  # A photo of the player's own, under a Cyrillic name, with the command.
  cp "$programs/Images/Diruriz/2x2/Кошка Челси.bmp" "$work/photo.bmp"
  added=$(wine "$programs/mozaika-pictures.exe" add 2x2 "Моё фото" "$(windows_path "$work/photo.bmp")") ||
    fail "mozaika-pictures could not add a photo"
  echo "$added" | grep -q "Added \"Моё фото\" to 2x2" || fail "mozaika-pictures said: $added"
  wine "$programs/mozaika-pictures.exe" list 2x2 | tr -d '\r' | grep -qx "Моё фото" ||
    fail "the added photo is not listed"

  # ---- «Добавить в Мозаику» on twenty photos at once, as Explorer runs it
  # for a selection, on a machine kept busy meanwhile ----
  command=$(registry "$(verb_key .jpg)\\command" | sed -n 's/^@=//p')
  window_exe=$(echo "$command" | sed -n 's/^"\\"\(.*\)\\" \\"%1\\""$/\1/p' | sed 's/\\\\/\\/g')
  [ -n "$window_exe" ] || fail "the verb's command is not the window with the photo: $command"
  mkdir -p "$work/Фото"
  cp "$programs/Images/Diruriz/3x3/Астронавт.bmp" "$work/Фото/Котик на даче.bmp"
  cp "$programs/Images/Diruriz/3x3/Астронавт_образец.bmp" "$work/Фото/Второе фото.bmp"
  selection=("Котик на даче.bmp" "Второе фото.bmp")
  for n in $(seq 18); do
    cp "$programs/Images/Diruriz/2x2/Кошка Челси_образец.bmp" "$work/Фото/Снимок $n.bmp"
    selection+=("Снимок $n.bmp")
  done
  busy=()
  for _ in $(seq $(($(nproc) + 1))); do
    (while :; do :; done) &
    busy+=($!)
  done
  pids+=("${busy[@]}")
  starts=()
  for photo in "${selection[@]}"; do
    wine "$window_exe" "$(windows_path "$work/Фото/$photo")" &
    starts+=($!)
  done
  pids+=("${starts[@]}")
  # One window, which has taken the photo the other start left for it.
  one_window_with_both() {
    [ "$(count_named "Мои картинки")" -eq 1 ] && [ "$(count_named "Новые картинки")" -eq 1 ] &&
      [ "$(pgrep -c -f mozaika-pictures-gui.exe)" -eq 1 ]
  }
  wait_steps=900 until_true one_window_with_both ||
    fail "twenty photos did not open one window: $(windows_shown), $(pgrep -c -f mozaika-pictures-gui.exe) processes"
  # Every later start has handed its photo over and ended: the dialog holds
  # all twenty before Enter adds them.
  all_handed_over() {
    local p running=0
    for p in "${starts[@]}"; do kill -0 "$p" 2>/dev/null && running=$((running + 1)); done
    [ "$running" -eq 1 ]
  }
  wait_steps=900 until_true all_handed_over || fail "not every start handed its photo over"
  kill "${busy[@]}"
  until_true take_focus_named "Новые картинки" || fail "the adding dialog does not take the keyboard"
  xdotool key Return
  kitten=$(printf '\xca\xee\xf2\xe8\xea \xed\xe0 \xe4\xe0\xf7\xe5') # "Котик на даче" in Windows-1251
  other=$(printf '\xc2\xf2\xee\xf0\xee\xe5 \xf4\xee\xf2\xee')       # "Второе фото"
  snapshot_word=$(printf '\xd1\xed\xe8\xec\xee\xea')                  # "Снимок"
  wait_steps=900 until_true in_every_mode "$kitten" || fail "the verb's photo was not added to every mode"
  until_true in_every_mode "$other" || fail "the second photo was not added to every mode"
  for n in $(seq 18); do
    wait_steps=900 until_true in_every_mode "$snapshot_word $n"$'\r' || fail "photo $n of the twenty was not added to every mode"
  done
  # The dialog closes once its adding is over, a moment after the lists are
  # written; until then it holds the keyboard and the window's close.
  dialog_gone() { ! shows "Новые картинки"; }
  until_true dialog_gone || fail "the adding dialog did not close after adding"
  until_true take_focus_named "Мои картинки" || fail "the window does not take the keyboard"
  xdotool key alt+F4
  window_gone() { ! pgrep -f mozaika-pictures-gui.exe >/dev/null; }
  until_true window_gone || fail "the window did not close"

  # Plays every mode with the mouse, then deals the list entry $1 of the 2x2
  # mode, and ends the game.
  play() {
    until_true visible 1 || fail "the menu did not appear"
    until_true pixel_is $bare "$panel_colour" || fail "the menu's panel is not drawn"
    local mode tile cell before
    for mode in Im_2x2 Im_3x3 Im_4x4 Im_povorot_2x2 Im_povorot_3x3 Im_povorot_4x4; do
      tile=first_tile_$mode
      cell=first_cell_$mode
      mode_button=menu_$mode
      xdotool mousemove ${!mode_button} click 1
      until_true shown 2 || fail "$mode: the puzzle window did not appear"
      until_true pixel_is ${!cell} "$blank_cell" || fail "$mode: the board is not drawn"
      xdotool mousemove $puzzle_list click 1
      until_true pixel_is_not $puzzle_entry_0 "$blank_cell" || fail "$mode: the picture list did not open"
      xdotool mousemove $puzzle_entry_0 click 1
      until_true pixel_is_not ${!tile} "$blank_cell" || fail "$mode: the picture was not dealt"
      drag ${!tile} ${!cell}
      until_true pixel_is_not ${!cell} "$blank_cell" || fail "$mode: the tile did not move onto the cell"
      if [ "$mode" != "${mode#Im_povorot}" ]; then
        before=$(square ${!cell} 40)
        xdotool mousemove ${!cell} click 3
        until_true square_is_not ${!cell} 40 "$before" || fail "$mode: the right button did not turn the tile"
      fi
      xdotool mousemove $puzzle_back click 1
      until_true shown 1 || fail "$mode: back did not lead to the menu"
    done
    # The 2x2 mode from the keyboard alone: Tab from «Выход» to its
    # picture, Enter; Tab and Down deal; Right shows the cursor on the right
    # grid's top-left tile, Enter picks it up, Left Left carries it to the
    # left grid's top-left cell, Space puts it down; Escape goes back.
    xdotool key Tab Return
    until_true shown 2 || fail "keys: Enter on the 2x2 picture did not open the puzzle window"
    until_true pixel_is $first_cell_Im_2x2 "$blank_cell" || fail "keys: the board is not drawn"
    xdotool key Tab Down
    until_true pixel_is_not $first_tile_Im_2x2 "$blank_cell" || fail "keys: no picture was dealt"
    xdotool key Right Return Left Left space
    until_true pixel_is_not $first_cell_Im_2x2 "$blank_cell" || fail "keys: the tile did not reach the left grid"
    xdotool key Escape
    until_true shown 1 || fail "keys: Escape did not lead to the menu"
    # The rotation 2x2 from the keyboard: the key marked R gives «к» in the
    # Russian layout, and turns the tile under the cursor.
    xdotool key Down Down Down Return
    until_true shown 2 || fail "keys: the rotation 2x2 did not open"
    xdotool key Tab Down
    until_true pixel_is_not $slot_ImP12_4 "$blank_cell" || fail "keys: no picture was dealt in the rotation mode"
    xdotool key Right
    before=$(square $slot_ImP12_4 40)
    xdotool key Cyrillic_ka
    until_true square_is_not $slot_ImP12_4 40 "$before" ||
      fail "keys: the key marked R (Russian layout) did not turn the tile"
    xdotool key Escape
    until_true shown 1 || fail "keys: Escape did not lead back from the rotation mode"
    xdotool mousemove $menu_Im_2x2 click 1
    until_true shown 2 || fail "the puzzle window did not appear again"
    until_true pixel_is $first_cell_Im_2x2 "$blank_cell" || fail "the board is not blank again"
    xdotool mousemove $puzzle_list click 1
    until_true pixel_is_not $puzzle_entry_0 "$blank_cell" || fail "the picture list did not open"
    local entry=puzzle_entry_$1
    xdotool mousemove ${!entry} click 1
    until_true pixel_is_not $first_tile_Im_2x2 "$blank_cell" || fail "entry $1 was not dealt"
    xdotool mousemove $puzzle_back click 1
    until_true shown 1 || fail "back did not lead to the menu"
    xdotool mousemove $menu_BitBtn1 click 1
    until_true ended || fail "the game did not end from \"Выход\""
  }

  # ---- the installed game ----
  mkdir -p "$work/elsewhere"
  (cd "$work/elsewhere" && exec wine "$game_exe") &
  pid=$!
  pids+=($pid)
  until_true visible 1 || fail "the menu did not appear"
  menu=$(visible_windows --pid "$pid" | head -1)
  [[ "$(xprop -id "$menu" -len 16 _NET_WM_ICON)" == *"_NET_WM_ICON(CARDINAL) ="* ]] || fail "the game's window has no icon"
  # One copy at a time: a second start ends at once and the game plays on.
  (cd "$work/elsewhere" && exec wine "$game_exe") &
  second_game=$!
  second_ended() { ! kill -0 "$second_game" 2>/dev/null; }
  until_true second_ended || fail "a second start of the game did not end"
  [ "$(pgrep -c -f 'mozaika\.exe')" -eq 1 ] || fail "two games are running"
  # With the puzzle window open, one window stands in the task bar.
  xdotool mousemove $menu_Im_2x2 click 1
  until_true shown 2 || fail "the puzzle window did not appear"
  in_task_bar=0
  for window in $(visible_windows --pid "$pid"); do
    [[ "$(xprop -id "$window" _NET_WM_STATE)" == *_NET_WM_STATE_SKIP_TASKBAR* ]] || in_task_bar=$((in_task_bar + 1))
  done
  [ "$in_task_bar" -eq 1 ] || fail "$in_task_bar task bar entries for one game"
  xdotool mousemove $puzzle_back click 1
  until_true shown 1 || fail "back did not lead to the menu"
  play 3 # the photo added with the command, after the three bundled pictures
  [ -f "$players/Images/Diruriz/buf.bmp" ] || fail "the scratch file is not in %LOCALAPPDATA%\\mozaika"
  [ -z "$(ls -A "$work/elsewhere")" ] || fail "the game wrote into its working directory"
  [ "$(snapshot "$programs")" = "$installed" ] || fail "the installed files changed"
  # The game's pictures in the player's folder are second names of the
  # installed files (hard links), not copies; `when` says after what.
  game_pictures_linked() {
    local when=$1 game_file
    for game_file in "Images/Fon/fon_vivozad.jpg" "Images/Diruriz/2x2/Кошка Челси.bmp" "Images/lines1.bmp"; do
      [ "$(stat -c %d:%i "$players/$game_file")" = "$(stat -c %d:%i "$programs/$game_file")" ] ||
        fail "${when}the player's folder holds a copy of $game_file"
    done
  }
  game_pictures_linked ""

  # ---- at 150 % (LogPixels 144) on 1024 x 768 the panel is whole ----
  logpixels() {
    wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wine reg add 'HKCC\Software\Fonts' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    wineserver -k 2>/dev/null || true
  }
  logpixels 144
  eval "$("$tools/screen_geometry" "$screen_width" "$screen_height" 1.25)"
  (cd "$work/elsewhere" && exec wine "$game_exe") &
  pid=$!
  pids+=($pid)
  corners_shown() {
    local corner
    for corner in "$panel_top_left" "$panel_top_right" "$panel_bottom_left" "$panel_bottom_right"; do
      pixel_is $corner "$panel_colour" || return 1
    done
    pixel_is_not $outside_top_left "$panel_colour" && pixel_is_not $outside_bottom_right "$panel_colour"
  }
  until_true visible 1 || fail "the menu did not appear at 150 %"
  until_true corners_shown || fail "at 150 % the menu's panel is not whole on the screen"
  xdotool mousemove $menu_BitBtn1 click 1
  until_true ended || fail "the game did not end at 150 %"
  logpixels 96
  eval "$("$tools/screen_geometry" "$screen_width" "$screen_height")"

  # ---- installing again over it, then uninstalling while the game plays ----
  files() { snapshot "$1" | cut -d' ' -f1-3; }
  before=$(files "$programs")
  # The player changed a picture of the game in place, as an editor saving
  # over it does: through its hard link, the installed file changed too.
  edited="Images/Diruriz/3x3/Астронавт.bmp"
  last=$(tail -c1 "$players/$edited" | od -An -tu1 | tr -d ' ')
  printf "\\$(printf %03o $(((last + 1) % 256)))" |
    dd of="$players/$edited" bs=1 seek=$(($(stat -c %s "$players/$edited") - 1)) conv=notrunc status=none
  players_version=$(md5sum <"$players/$edited")
  wine "$setup" /S || fail "installing again failed"
  [ "$(files "$programs")" = "$before" ] || fail "installing again changed the set of files"
  [ "$(md5sum <"$players/$edited")" = "$players_version" ] || fail "installing again wrote into the player's $edited"
  ! cmp -s "$players/$edited" "$programs/$edited" || fail "installing again kept the player's change as the game's"
  registry "$uninstall_key" | grep -qF "Programs\\\\Mozaika" || fail "installing again moved the Apps & features entry"
  (cd "$work/elsewhere" && exec wine "$game_exe") &
  pid=$!
  pids+=($pid)
  until_true visible 1 || fail "the menu did not appear before uninstalling"
  # The start after the update linked the new files again: no picture of the
  # game is left as a second copy in the player's folder.
  game_pictures_linked "after installing again "
  # «Мои картинки» with its dialog open, and another program's window under
  # the game's title that will not close.
  wine "$programs/mozaika-pictures-gui.exe" "$(windows_path "$work/Фото/Второе фото.bmp")" &
  pids+=($!)
  until_true shows "Новые картинки" || fail "the adding dialog did not open before uninstalling"
  wine "$foreign" "Мозаика" &
  foreign_pid=$!
  pids+=($foreign_pid)
  two_titled_mozaika() { [ "$(count_named "Мозаика")" -ge 2 ]; }
  until_true two_titled_mozaika || fail "the foreign window did not appear: $(windows_shown)"
  # The empty keys of Qt's shared memory that the photo chooser leaves, and
  # another Qt program's key beside them.
  wine reg add 'HKCU\Software\QtProject\OrganizationDefaults' /f >/dev/null 2>&1 || fail "reg add failed"
  wine reg add 'HKCU\Software\OtherQtProgram' /v kept /d yes /f >/dev/null 2>&1 || fail "reg add failed"
  # It runs from a copy of itself and returns at once: wait for its work.
  wine "$programs/Uninstall.exe" /S || fail "the uninstaller failed"
  until_true ended || fail "the uninstaller did not close the running game"
  until_true window_gone || fail "the uninstaller did not close «Мои картинки» with its dialog open"
  kill -0 "$foreign_pid" 2>/dev/null && shows "Мозаика" || fail "the uninstaller closed another program's window"
  gone() { [ ! -e "$programs" ] && [ ! -e "$start_menu" ]; }
  until_true gone || fail "the uninstaller left $(ls -A "$programs" "$start_menu" 2>&1 | tr '\n' ' ')"
  ! registry "$uninstall_key" >/dev/null || fail "the uninstaller left its Apps & features entry"
  for ext in .jpg .jpeg .png .bmp; do
    ! registry "$(verb_key $ext)" >/dev/null || fail "the uninstaller left «Добавить в Мозаику» on $ext"
  done
  ! registry 'HKCU\Software\QtProject' >/dev/null || fail "the uninstaller left Qt's empty keys"
  registry 'HKCU\Software\OtherQtProgram' | grep -qF '"kept"="yes"' || fail "the uninstaller took another program's key"
  [ -f "$players/Images/Diruriz/2x2/Моё фото.bmp" ] || fail "the uninstaller took the player's folder"
  [ "$(md5sum <"$players/$edited" 2>/dev/null)" = "$players_version" ] ||
    fail "the uninstaller took the picture the player changed"
  grep -q "$(printf '\xcc\xee\xb8 \xf4\xee\xf2\xee')" "$players/Images/Diruriz/2x2/Spisok.txt" ||
    fail "the uninstaller took the player's own list entry"
  # No copy of a picture that came with the game stays behind.
  for game_file in "Images/Fon/fon_vivozad.jpg" "Images/Diruriz/2x2/Кошка Челси.bmp" "Images/lines1.bmp"; do
    [ ! -e "$players/$game_file" ] || fail "the uninstaller left the game's $game_file in the player's folder"
  done
  ! desktop_shortcut || fail "the uninstaller left the desktop shortcut"
  for ext in .jpg .jpeg .png .bmp; do
    ! registry "HKCU\\Software\\Classes\\SystemFileAssociations\\$ext\\shell" >/dev/null 2>&1 ||
      fail "the uninstaller left an empty shell key for $ext"
  done
  [ "$had_associations" = 1 ] || ! registry "$associations" >/dev/null 2>&1 ||
    fail "the uninstaller left the empty $associations it made"
  # What the game made for itself in the player's folder goes with it.
  [ -z "$(find "$players" -maxdepth 1 -name '.mozaika-*')" ] ||
    fail "the uninstaller left $(find "$players" -maxdepth 1 -name '.mozaika-*') in the player's folder"
  kept=$(snapshot "$players")

  # ---- a folder of the player's choice, and installing again over it ----
  wine "$setup" /S '/D=C:\Games\Mozaika' || fail "installing into C:\\Games\\Mozaika failed"
  [ -f "$drive_c/Games/Mozaika/mozaika.exe" ] || fail "/D was not followed"
  wine "$setup" /S || fail "installing again over C:\\Games\\Mozaika failed"
  [ ! -e "$programs" ] || fail "installing again made a second copy in %LOCALAPPDATA%\\Programs"
  registry "$uninstall_key" | grep -qF 'C:\\Games\\Mozaika' || fail "the Apps & features entry left the game's folder"
  wine "$drive_c/Games/Mozaika/Uninstall.exe" /S || fail "uninstalling from C:\\Games\\Mozaika failed"
  custom_gone() { [ ! -e "$drive_c/Games/Mozaika" ] && ! desktop_shortcut; }
  until_true custom_gone || fail "uninstalling from C:\\Games\\Mozaika left $(ls -A "$drive_c/Games/Mozaika" 2>&1)"
  ! registry "$uninstall_key" >/dev/null || fail "the uninstaller left its Apps & features entry"
  [ "$(snapshot "$players")" = "$kept" ] || fail "installing and uninstalling again changed the player's own"

  # ---- the uninstaller run in place, as update tools run it ----
  # On a folder that holds no install it removes nothing and says so with
  # its status; on the game's folder it closes the game and removes it (all
  # but itself: it runs from there).
  mkdir -p "$drive_c/Nothing"
  status=0
  wine "$setup" /S '/D=C:\Games\Mozaika' || fail "installing into C:\\Games\\Mozaika again failed"
  cp "$drive_c/Games/Mozaika/Uninstall.exe" "$drive_c/Nothing/Uninstall.exe"
  wine 'C:\Nothing\Uninstall.exe' /S '_?=C:\Nothing' || status=$?
  [ "$status" -ne 0 ] || fail "the uninstaller run in place on a folder without the game reported success"
  rm "$drive_c/Nothing/Uninstall.exe"
  (cd "$work/elsewhere" && exec wine 'C:\Games\Mozaika\mozaika.exe') &
  pid=$!
  pids+=($pid)
  until_true visible 1 || fail "the menu did not appear before uninstalling in place"
  wine 'C:\Games\Mozaika\Uninstall.exe' /S '_?=C:\Games\Mozaika' || fail "the uninstaller run in place failed: $?"
  until_true ended || fail "the uninstaller run in place did not close the running game"
  [ "$(ls -A "$drive_c/Games/Mozaika")" = "Uninstall.exe" ] ||
    fail "the uninstaller run in place left $(ls -A "$drive_c/Games/Mozaika" | tr '\n' ' ')"
  rm -r "$drive_c/Games/Mozaika"
  for game_file in "Images/Fon/fon_vivozad.jpg" "Images/Diruriz/2x2/Кошка Челси.bmp"; do
    [ ! -e "$players/$game_file" ] || fail "the uninstaller run in place left the game's $game_file in the player's folder"
  done
  [ -z "$(find "$players" -maxdepth 1 -name '.mozaika-*')" ] ||
    fail "the uninstaller run in place left $(find "$players" -maxdepth 1 -name '.mozaika-*') in the player's folder"
  # The game played in the player's folder meanwhile: its folders' times moved.
  kept=$(snapshot "$players")

  # ---- for everyone ----
  everyone="$drive_c/Program Files/Mozaika"
  everyones_menu="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Мозаика"
  wine "$setup" /S /ALLUSERS /NODESKTOP || fail "installing for everyone failed"
  [ ! -e "$drive_c/users/Public/Desktop/Мозаика.lnk" ] || fail "/NODESKTOP made a desktop shortcut"
  [ -f "$everyone/mozaika.exe" ] || fail "installing for everyone did not go into Program Files"
  registry 'HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Mozaika' | grep -qF '"DisplayName"="Мозаика"' ||
    fail "installing for everyone did not register with the machine"
  [ -f "$everyones_menu/Мои картинки.lnk" ] || fail "installing for everyone made no shortcuts for everyone"
  wine "$everyone/Uninstall.exe" /S || fail "the uninstaller for everyone failed"
  gone_for_everyone() { [ ! -e "$everyone" ] && [ ! -e "$everyones_menu" ]; }
  until_true gone_for_everyone || fail "uninstalling for everyone left $(ls -A "$everyone" 2>&1 | tr '\n' ' ')"

  # ---- the pages, as a player goes through them: «Для всех пользователей»,
  # «Далее», «Назад», «Только для меня», «Далее»: the folder offered is the
  # player's own again ----
  wine "$setup" &
  installer_pid=$!
  pids+=($installer_pid)
  until_true shows "Установка игры" || fail "the installer's window did not appear"
  eval "$(xdotool getwindowgeometry --shell "$(named "Установка игры")")"
  # Places in the page (at 96 dpi): the two choices, the buttons, and a point
  # that is the folder page's text field and the «Для кого» page's background.
  at() { echo $((X + $1)) $((Y + $2)); }
  page_pixel() { "$tools/screen_probe" pixel $(at "$1" "$2"); }
  welcome_page() { [ "$(page_pixel 60 100)" != "245 245 245" ]; }
  who_page() { ! welcome_page && [ "$(page_pixel 300 185)" = "245 245 245" ]; }
  folder_page() { [ "$(page_pixel 300 185)" = "255 255 255" ]; }
  click_at() { xdotool mousemove $(at "$1" "$2") click 1; }
  until_true welcome_page || fail "the installer's first page did not show"
  xdotool key Return
  until_true who_page || fail "the «Для кого» page did not show"
  click_at 28 119    # «Для всех пользователей»
  click_at 360 292   # «Далее»
  until_true folder_page || fail "the folder page did not show for everyone"
  click_at 276 292   # «Назад»
  until_true who_page || fail "«Назад» did not return to the «Для кого» page"
  click_at 28 65     # «Только для меня»
  click_at 360 292   # «Далее»
  until_true folder_page || fail "the folder page did not show for the player"
  xdotool key Return # «Установить», in the folder offered
  installed_there() { [ -f "$programs/Uninstall.exe" ] && welcome_page; }
  until_true installed_there || fail "going back and forth did not install into %LOCALAPPDATA%\\Programs: $(ls "$drive_c")"
  [ ! -e "$drive_c/Program Files/Mozaika" ] && [ ! -e "$drive_c/ProgramData/Programs/Mozaika" ] ||
    fail "going back and forth installed for the player somewhere else too"
  registry "$uninstall_key" | grep -qF "Programs\\\\Mozaika" || fail "going back and forth registered elsewhere"
  kill "$installer_pid" 2>/dev/null || true # the last page, without starting the game
  desktop_shortcut || fail "the pages' ticked «Ярлык на рабочем столе» made no desktop shortcut"

  # ---- installing the same version again through the pages: «Далее» leads
  # to a last page with the desktop shortcut's tick and «Установить»; the
  # tick taken off, the shortcut goes ----
  touch "$work/before-again"
  wine "$setup" &
  installer_pid=$!
  pids+=($installer_pid)
  until_true shows "Установка игры" || fail "the installer's window did not appear to install again"
  eval "$(xdotool getwindowgeometry --shell "$(named "Установка игры")")"
  until_true welcome_page || fail "the installer's first page did not show to install again"
  xdotool key Return # «Далее»
  ready_page() { who_page; }
  until_true ready_page || fail "installing again showed no page before installing"
  [ ! "$programs/Uninstall.exe" -nt "$work/before-again" ] || fail "installing again installed at the first «Далее»"
  click_at 28 116    # «Ярлык «Мозаики» на рабочем столе», ticked as the shortcut is there: off
  click_at 360 292   # «Установить»
  installed_again() { [ "$programs/Uninstall.exe" -nt "$work/before-again" ] && welcome_page; }
  until_true installed_again || fail "installing again through the pages did not install"
  ! desktop_shortcut || fail "the last page's tick taken off left the desktop shortcut"
  kill "$installer_pid" 2>/dev/null || true
  wine "$programs/Uninstall.exe" /S || fail "the uninstaller failed after going back and forth"
  until_true gone || fail "uninstalling after going back and forth left $(ls -A "$programs" 2>&1 | tr '\n' ' ')"

  # ---- the portable zip ----
  mkdir -p "$work/Игры"
  (cd "$work/Игры" && cmake -E tar xf "$zip") || fail "the zip cannot be unpacked"
  portable=$(find "$work/Игры" -name mozaika.exe -printf '%h\n' | head -1)
  [ -n "$portable" ] && [ ! -e "$portable/mozaika.installed" ] || fail "the zip holds no game, or an installed one"
  grep -q "mozaika.exe  *— игра" "$portable/Прочтите.txt" || fail "the zip does not say in Russian which program to start"
  # The game reads its pictures from the folder it is started in: the note
  # says so, and what a shortcut needs.
  grep -q "«Рабочую папку»" "$portable/Прочтите.txt" || fail "the zip's note does not say where the game must be started"
  # Its command finds the library beside it, wherever it is started from.
  (cd "$work/elsewhere" && wine "$(windows_path "$portable")\\mozaika-pictures.exe" list 2x2) | tr -d '\r' |
    grep -qx "Кошка Челси" || fail "the zip's mozaika-pictures did not find the library beside it"
  (cd "$portable" && exec wine ./mozaika.exe) &
  pid=$!
  pids+=($pid)
  play 0
  [ -f "$portable/Images/Diruriz/buf.bmp" ] || fail "the portable game's scratch file is not beside it"
  [ "$(snapshot "$players")" = "$kept" ] || fail "the portable game touched the player's folder"
  echo "windows: installed for the player and for everyone, photos added with the command and from Explorer's" \
       "verb, every mode played, whole at 150 %, one copy, updated in place, uninstalled while the game and its window" \
       "played (another program's window left alone), the player's own kept; the zip played where unpacked"
  exit 0
fi

setup=$(readlink -f "$1")
zip=$(readlink -f "$2")
foreign=$(readlink -f "$3")
source "$(dirname "$0")/../../scripts/lib.sh"
mozaika_require_tools windows "scripts/windows" Xvfb xdotool xprop xwininfo openbox wine pgrep iconv setxkbmap
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mozaika_runtime_folder "$work"
unset QT_QPA_PLATFORM
"$(dirname "$0")/../with-xvfb.sh" "$0" --inside "$setup" "$zip" "$work" "$foreign"
