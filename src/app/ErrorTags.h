// The error-location tag of every procedure that carries the uniform error trap.
#pragma once

namespace tally::tags {

// Every tag starts with "in " and ends with a space, so ErrorReportText can append "at line " and
// the step label straight after it. A tag names only the procedure; the label passed with it picks
// out the step inside that procedure.
inline constexpr const char* FormLoad = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.Form_Load ";
// PushButton1 through PushButton14 each match one button number in the main window's layout table.
// A handler passes its own tag to its ErrorTrap, so every report says which button's step failed.
inline constexpr const char* PushButton1 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton1_Click ";
inline constexpr const char* PushButton2 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton2_Click ";
inline constexpr const char* PushButton3 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton3_Click ";
inline constexpr const char* PushButton4 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton4_Click ";
inline constexpr const char* PushButton5 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton5_Click ";
inline constexpr const char* PushButton6 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton6_Click ";
inline constexpr const char* PushButton7 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton7_Click ";
inline constexpr const char* PushButton8 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton8_Click ";
inline constexpr const char* PushButton9 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton9_Click ";
inline constexpr const char* PushButton10 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton10_Click ";
inline constexpr const char* PushButton11 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton11_Click ";
inline constexpr const char* PushButton12 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton12_Click ";
inline constexpr const char* PushButton13 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton13_Click ";
inline constexpr const char* PushButton14 = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.PushButton14_Click ";
// This is the only tag whose prefix differs from the Form1 tags around it. Its reports can
// therefore be told apart from button-handler reports.
inline constexpr const char* GetSubDirectories2016 = "in BrannokTitle2021/08/31.AddFolder.GetSubDirectories2016 ";
/// The drop handler has no trap of its own; its failures are reported in the same form.
inline constexpr const char* ListView1OLEDragDrop = "in Lorvane_Tally_Desk_Marked2021/08/31.Form1.ListView1_OLEDragDrop ";

}  // namespace tally::tags
