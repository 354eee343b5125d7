/*
 * Holds every UI text in two columns, the first text of each entry (the Japanese one) and the
 * second (the English one), and looks them up by UiText number. kEntries may list ids in any
 * order. At compile time IndexByNumber turns each column into an array indexed by number, and a
 * static_assert stops the build unless each number from 0 to kUiTextCount - 1 appears exactly
 * once. SelectUiTextColumn sets a process-wide column that the one-argument Text reads, so callers
 * choose the language once and then ask for texts by id. FindUiText goes the other way, from a
 * first-column text back to its id.
 */
#include "ui_texts.h"

#include <QLocale>

#include <atomic>

namespace kv {

namespace {

// An entry with its Japanese and its English text.
constexpr UiTextEntry Entry(UiText id, std::u16string_view japanese, std::u16string_view english) {
    // columns[0] gets the Japanese text and columns[1] the English one; IndexByNumber(0) and
    // IndexByNumber(1) read them in that order to build the two rows of kByNumber.
    return {id, {japanese, english}};
}

// An entry written alike in both languages: names, units, codes and formats.
constexpr UiTextEntry Entry(UiText id, std::u16string_view both) {
    // Both columns view the same literal, so such a text, for example u"OK", is also found by
    // FindUiText, which searches only the first column, and it reads the same whichever column is
    // selected.
    return {id, {both, both}};
}

// clang-format off
constexpr UiTextEntry kEntries[] = {
    // Captions and the message dialog
    Entry(UiText::ErrorCaption, u"ERROR"),
    Entry(UiText::ConfirmCaption, u"確認", u"Confirm"),
    Entry(UiText::FinishedCaption, u"終了", u"Finished"),
    Entry(UiText::OkButton, u"OK"),
    Entry(UiText::CancelButton, u"キャンセル", u"Cancel"),
    Entry(UiText::Yes, u"はい", u"Yes"),
    Entry(UiText::No, u"いいえ", u"No"),
    // Messages
    Entry(UiText::Completed, u"完了しました。", u"Completed."),
    Entry(UiText::OverwriteQuestion, u"同名のファイルが存在します。続行しますか？", u"A file of the same name exists. Continue?"),
    Entry(UiText::OpenFailed, u"動画のオープンに失敗しました。", u"The video could not be opened."),
    Entry(UiText::TooShortToPlay, u"録画時間が短いため再生できません。", u"The recording is too short to play."),
    Entry(UiText::RepairQuestion, u"ファイルが破損しています。修復して再生しますか？", u"The file is damaged. Repair it and play it?"),
    Entry(UiText::RepairedFilesQuestion, u"破損が修復された一時ファイルがあります。消去の前に整理して保存しますか？", u"There are temporary files of repaired recordings. Save them before they are deleted?"),
    Entry(UiText::JoinFailed, u"動画の連結に失敗しました。", u"The videos could not be joined."),
    Entry(UiText::DeleteFailed, u"動画ファイルの削除に失敗しました。", u"The video files could not be deleted."),
    Entry(UiText::NoRecordings, u"動画ファイルがありません。", u"There are no video files."),
    Entry(UiText::CsvNotCreated, u"CSVファイルが作成できません。", u"The CSV file could not be created."),
    Entry(UiText::SnapshotFailed, u"画像の保存に失敗しました。", u"The image could not be saved."),
    Entry(UiText::TooManyToShow, u"表示数が1500を超えています。1500項目表示します。", u"There are more than 1500 items. 1500 items are shown."),
    Entry(UiText::FolderPathFailed, u"フォルダパスの取得に失敗しました。", u"The folder path could not be read."),
    Entry(UiText::SizeOver, u"サイズオーバーです。", u"The size is too large."),
    Entry(UiText::TooManyFiles, u"ファイル数を減らしてください。", u"Please choose fewer files."),
    Entry(UiText::InstallCodec, u"コーデックとスプリッターをインストールしてください。", u"Please install a codec and splitter."),
    // Folder chooser titles
    Entry(UiText::ChooseMoveFolder, u"移動先フォルダーを選択してください。", u"Choose the destination folder."),
    Entry(UiText::ChooseBackupFolder, u"バックアップフォルダーを選択してください。", u"Choose the backup folder."),
    Entry(UiText::ChooseOutputFolder, u"出力先フォルダーを選択してください。", u"Choose the output folder."),
    Entry(UiText::ChooseMovieFolder, u"動画フォルダーを選択してください。", u"Choose the video folder."),
    // Tool-bar tooltips
    Entry(UiText::FirstTip, u"先頭", u"Go to start"),
    Entry(UiText::PreviousTip, u"前", u"Previous"),
    Entry(UiText::PlayTip, u"再生", u"Play"),
    Entry(UiText::PauseTip, u"一時停止", u"Pause"),
    Entry(UiText::SlowerTip, u"スロー", u"Slow"),
    Entry(UiText::FasterTip, u"早送り", u"Fast forward"),
    Entry(UiText::NextTip, u"次", u"Next"),
    Entry(UiText::SnapshotTip, u"静止画", u"Still image"),
    Entry(UiText::JoinTip, u"結合", u"Join"),
    Entry(UiText::ZoomTip, u"拡大", u"Zoom"),
    Entry(UiText::MirrorTip, u"正像/鏡像", u"Normal/mirrored"),
    Entry(UiText::MapSwitchTip, u"マップ表示切替", u"Map on/off"),
    Entry(UiText::BrowseTip, u"参照", u"Browse"),
    Entry(UiText::DeleteTip, u"削除", u"Delete"),
    Entry(UiText::SettingsTip, u"設定", u"Settings"),
    Entry(UiText::CsvTip, u"CSV"),
    Entry(UiText::ViewSwitchTip, u"表示切替", u"Switch view"),
    // Caption buttons
    Entry(UiText::CloseTip, u"閉じる", u"Close"),
    Entry(UiText::MaximiseTip, u"拡大", u"Maximize"),
    Entry(UiText::RestoreTip, u"縮小", u"Restore"),
    Entry(UiText::MinimiseTip, u"最小化", u"Minimize"),
    // Video menu
    Entry(UiText::MenuPlay, u"再生", u"Play"),
    Entry(UiText::MenuPause, u"一時停止", u"Pause"),
    Entry(UiText::MenuStop, u"停止", u"Stop"),
    Entry(UiText::MenuFaster, u"早送り", u"Fast forward"),
    Entry(UiText::MenuSlower, u"スロー", u"Slow"),
    Entry(UiText::MenuSnapshot, u"静止画", u"Still image"),
    Entry(UiText::MenuSettings, u"設定", u"Settings"),
    Entry(UiText::MenuMirror, u"正像/鏡像", u"Normal/mirrored"),
    Entry(UiText::MenuViewSwitch, u"表示切替", u"Switch view"),
    Entry(UiText::MenuBrowse, u"参照", u"Browse"),
    Entry(UiText::MenuFullScreenKeepAspect, u"フルスクリーン（縦横比を維持）", u"Full screen (keep aspect ratio)"),
    Entry(UiText::MenuFullScreenStretch, u"フルスクリーン（ストレッチ）", u"Full screen (stretch)"),
    // Window titles
    Entry(UiText::AppTitle, u"Kolvista"),
    Entry(UiText::RearCameraTitle, u"リヤカメラ", u"Rear camera"),
    Entry(UiText::FrontCameraTitle, u"フロントカメラ", u"Front camera"),
    Entry(UiText::MapTitle, u"マップ", u"Map"),
    Entry(UiText::VehicleInfoTitle, u"車両情報", u"Vehicle information"),
    Entry(UiText::SettingsTitle, u"設定", u"Settings"),
    Entry(UiText::SourceTitle, u"参照先", u"Source"),
    Entry(UiText::JoinTitle, u"動画連結", u"Join videos"),
    Entry(UiText::DeleteTitle, u"削除", u"Delete"),
    Entry(UiText::JoinNext, u"次へ", u"Next"),
    Entry(UiText::UpdateTitle, u"更新情報", u"Updates"),
    // Playback-speed labels
    Entry(UiText::SpeedX1, u"再生速度x1.0", u"Speed x1.0"),
    Entry(UiText::SpeedX2, u"再生速度x2.0", u"Speed x2.0"),
    Entry(UiText::SpeedX4, u"再生速度x4.0", u"Speed x4.0"),
    Entry(UiText::SpeedHalf, u"再生速度x0.5", u"Speed x0.5"),
    Entry(UiText::SpeedQuarter, u"再生速度x0.25", u"Speed x0.25"),
    // Information panel
    Entry(UiText::AxisXLabel, u"前後(X軸)", u"Fwd/back (X)"),
    Entry(UiText::AxisYLabel, u"左右(Y軸)", u"Left/right (Y)"),
    Entry(UiText::AxisZLabel, u"上下(Z軸)", u"Up/down (Z)"),
    Entry(UiText::Off, u"OFF"),
    Entry(UiText::SpeedUnit, u"km/h"),
    Entry(UiText::VoltUnit, u"V"),
    Entry(UiText::AccelFormat, u"%.2fG"),
    Entry(UiText::AccelPlaceholder, u"-0.00G"),
    Entry(UiText::DatePlaceholder, u"0000/00/00 00:00:00"),
    Entry(UiText::DateTimeFormat, u"%02d/%02d/%02d %02d:%02d:%02d"),
    // Video panels
    Entry(UiText::NoRearVideo, u"リヤカメラの動画データがありません", u"No rear camera video"),
    Entry(UiText::NoFrontVideo, u"フロントカメラの動画データがありません", u"No front camera video"),
    // File browser
    Entry(UiText::ZoomModeHint, u"拡大モードです\n\n拡大したい場所を\nクリックしてください", u"Zoom mode\n\nClick where you\nwant to zoom in"),
    Entry(UiText::RowCount, u"%d個", u"%d listed"),
    Entry(UiText::FileNoColumn, u"ファイルNo.", u"File No."),
    Entry(UiText::TriggerColumn, u"録画トリガー", u"Trigger"),
    Entry(UiText::FilterContinuous, u"常時", u"Continuous"),
    Entry(UiText::FilterImpact, u"衝撃", u"Impact"),
    Entry(UiText::FilterManual, u"マニュアル", u"Manual"),
    Entry(UiText::FilterParking, u"駐車", u"Parking"),
    Entry(UiText::FilterParkingImpact, u"駐車衝撃", u"Parking impact"),
    Entry(UiText::FilterApproaching, u"後続車接近", u"Tailgating"),
    // Trigger labels
    Entry(UiText::TriggerContinuous, u"常時", u"Continuous"),
    Entry(UiText::TriggerSpeedCamera, u"オービス", u"Speed camera"),
    Entry(UiText::TriggerParkingTimeLapse, u"駐車タイムラプス", u"Parking time-lapse"),
    Entry(UiText::TriggerApproaching, u"後続車接近", u"Tailgating"),
    Entry(UiText::TriggerManual, u"マニュアル", u"Manual"),
    Entry(UiText::TriggerImpact, u"衝撃", u"Impact"),
    Entry(UiText::TriggerParking, u"駐車", u"Parking"),
    Entry(UiText::TriggerParkingImpact, u"駐車衝撃", u"Parking impact"),
    Entry(UiText::TriggerContinuousTimeLapse, u"常時タイムラプス", u"Time-lapse"),
    // Event labels
    Entry(UiText::EventSuddenAcceleration, u"急加速", u"Hard acceleration"),
    Entry(UiText::EventSuddenBraking, u"急ブレーキ", u"Hard braking"),
    Entry(UiText::EventSuddenSteering, u"急ハンドル", u"Sharp turn"),
    Entry(UiText::EventSuddenDescent, u"急下降", u"Sudden drop"),
    Entry(UiText::EventSuddenRise, u"急上昇", u"Sudden rise"),
    Entry(UiText::EventManualRecording, u"マニュアル録画", u"Manual recording"),
    Entry(UiText::EventEmergencyStop, u"緊急録画停止", u"Emergency stop"),
    Entry(UiText::EventParkingMonitoring, u"駐車監視", u"Parking monitoring"),
    Entry(UiText::EventSpeeding, u"速度超過", u"Speeding"),
    Entry(UiText::EventApproaching, u"後続車接近", u"Tailgating"),
    Entry(UiText::EventAssistSteering, u"ドライブサポート　急ハンドル", u"Drive support: sharp turn"),
    Entry(UiText::EventAssistAcceleration, u"ドライブサポート　急加速", u"Drive support: hard acceleration"),
    Entry(UiText::EventAssistBraking, u"ドライブサポート　急ブレーキ", u"Drive support: hard braking"),
    // Graph marker labels
    Entry(UiText::MarkerG, u"G"),
    Entry(UiText::MarkerManual, u"M"),
    Entry(UiText::MarkerEmergencyStop, u"※"),
    Entry(UiText::MarkerParking, u"P"),
    Entry(UiText::MarkerSpeeding, u"#"),
    Entry(UiText::MarkerApproaching, u"D"),
    Entry(UiText::MarkerAssistAcceleration, u"▲"),
    Entry(UiText::MarkerAssistBraking, u"▼"),
    // CSV list
    Entry(UiText::CsvHeaderFileName, u"ファイル名,", u"File name,"),
    Entry(UiText::CsvHeaderDate, u"日付,", u"Date,"),
    Entry(UiText::CsvHeaderStartTime, u"開始時刻,", u"Start time,"),
    Entry(UiText::CsvHeaderLength, u"録画時間,", u"Length,"),
    Entry(UiText::CsvHeaderTrigger, u"録画トリガー,", u"Trigger,"),
    Entry(UiText::CsvHeaderSize, u"録画サイズ,", u"Resolution,"),
    Entry(UiText::CsvHeaderQuality, u"画質,", u"Quality,"),
    Entry(UiText::CsvHeaderFrameRate, u"フレームレート,", u"Frame rate,"),
    Entry(UiText::CsvHeaderFrontSize, u"フロントカメラデータサイズ,", u"Front camera data size,"),
    Entry(UiText::CsvHeaderRearSize, u"リヤカメラデータサイズ", u"Rear camera data size"),
    Entry(UiText::HighQuality, u"高画質", u"High quality"),
    Entry(UiText::LowQuality, u"低画質", u"Low quality"),
    Entry(UiText::TimeLapse, u"タイムラプス", u"Time-lapse"),
    Entry(UiText::SizeSd, u"SD"),
    Entry(UiText::SizeHd, u"HD"),
    Entry(UiText::SizeFhd, u"FHD"),
    Entry(UiText::Size3m, u"3M"),
    Entry(UiText::SizeWqhd, u"WQHD"),
    Entry(UiText::NoDate, u"--/--/--"),
    Entry(UiText::NoTime, u"--:--:--"),
    Entry(UiText::FrameRateFormat, u"%.1ffps"),
    // Source dialog
    Entry(UiText::SourceSdCard, u"SDカード", u"SD card"),
    Entry(UiText::SourceFolder, u"フォルダー", u"Folder"),
    Entry(UiText::SourceFile, u"ファイル", u"File"),
    Entry(UiText::BrowseButton, u"..."),
    Entry(UiText::MovieFileFilter, u"Movie Files (*.%1);;All Files (*)"),
    // Recording selection dialog
    Entry(UiText::FileNameColumn, u"ファイル名", u"File name"),
    Entry(UiText::FrontColumn, u"フロントカメラ", u"Front camera"),
    Entry(UiText::RearColumn, u"リヤカメラ", u"Rear camera"),
    Entry(UiText::ShowAllFiles, u"全てのファイルを表示", u"Show all files"),
    Entry(UiText::SelectAllShown, u"表示された全てを選択", u"Select all shown"),
    Entry(UiText::ZeroMb, u"0 MB"),
    Entry(UiText::RowSizeFormat, u"%llu MB"),
    Entry(UiText::TotalSizeFormat, u"%lld MB"),
    // Settings dialog
    Entry(UiText::DisplayGroup, u"加速度グラフ/マップアイコン表示設定", u"Events on the graph and map"),
    Entry(UiText::VersionGroup, u"バージョン情報", u"Version information"),
    Entry(UiText::SwitchDriveSupport, u"ドライブサポート", u"Drive support"),
    Entry(UiText::SwitchEmergencyStop, u"緊急録画停止", u"Emergency stop"),
    Entry(UiText::SwitchParkingImpact, u"駐車監視衝撃", u"Parking impact"),
    Entry(UiText::SwitchSpeeding, u"速度超過", u"Speeding"),
    Entry(UiText::SwitchApproaching, u"後続車接近", u"Tailgating"),
    Entry(UiText::VersionFormat, u"version %s"),
    // Update notice
    Entry(UiText::UpdateAvailable, u"新しいバージョンのソフトを利用できます。", u"A new version of the software is available."),
    Entry(UiText::DownloadHint, u"ダウンロードする場合は下記URLをクリックしてください。", u"To download it, click the URL below."),
    Entry(UiText::FirmwareItem, u"ドライブレコーダー本体", u"Drive recorder"),
    Entry(UiText::ViewerItem, u"ビューワーソフト", u"Viewer software"),
    Entry(UiText::GpsDataItem, u"GPSデータ情報", u"GPS data"),
    Entry(UiText::CurrentVersion, u"現在のバージョン：", u"Current version: "),
    Entry(UiText::NewVersion, u"更新バージョン：", u"New version: "),
    Entry(UiText::UpdateFirstBlock, u"%s\r\n\r\n%s:\r\n%s%s   →   %s%s\r\n\r\nURL : <a href=\"%s\">%s</a>"),
    Entry(UiText::UpdateNextBlock, u"\r\n\r\n\r\n%s:\r\n%s%s   →   %s%s\r\n\r\nURL : <a href=\"%s\">%s</a>"),
    Entry(UiText::UpdateClose, u"閉じる", u"Close"),
    Entry(UiText::RuntimeMissing, u"地図の表示に必要な Qt WebEngine を起動できません。", u"Qt WebEngine, which the map needs, cannot be started."),
    Entry(UiText::RuntimeExplanation, u"マップを表示するには Qt WebEngine が必要ですが、次のものが見つからないか、起動できませんでした。", u"The map needs Qt WebEngine, but the following could not be found or started."),
    Entry(UiText::RuntimeRemedyFormat, u"%1\r\n\r\nDebian ではパッケージ %2 をインストールしてから、ビューワーを起動し直してください。", u"%1\r\n\r\nOn Debian, install the package %2 and start the viewer again."),
    // Fonts, progress bar, media errors
    Entry(UiText::FontFace, u"メイリオ", u"Meiryo"),
    Entry(UiText::ProgressFormat, u"%d %%"),
    Entry(UiText::ErrorNotImplemented, u"E_NOTIMPL"),
    Entry(UiText::ErrorNoInterface, u"E_NOINTERFACE"),
    Entry(UiText::ErrorPointer, u"E_POINTER"),
    Entry(UiText::ErrorNotConnected, u"VFW_E_NOT_CONNECTED"),
    Entry(UiText::ErrorWrongState, u"VFW_E_WRONG_STATE"),
    Entry(UiText::ErrorOutOfMemory, u"E_OUTOFMEMORY"),
    Entry(UiText::ErrorInvalidArgument, u"E_INVALIDARG"),
    Entry(UiText::ErrorUnknown, u"Unknown 0x%x"),
    // Map placeholder
    Entry(UiText::NoConnectionNotice, u"インターネットに接続されていないため\nマップを表示できません。", u"The map cannot be shown\nwithout an internet connection."),
    // Names of controls that show no text of their own (accessible names, tooltips)
    Entry(UiText::PositionSliderName, u"再生位置", u"Playback position"),
    Entry(UiText::VolumeSliderName, u"音量", u"Volume"),
    Entry(UiText::ProgressBarName, u"処理の進行状況", u"Progress"),
    Entry(UiText::FolderTreeName, u"フォルダー", u"Folders"),
    Entry(UiText::RecordingListName, u"録画ファイル", u"Recordings"),
    Entry(UiText::PathFieldName, u"選択中のフォルダーのパス", u"Path of the selected folder"),
    Entry(UiText::InfoPanelName, u"再生情報", u"Playback information"),
    Entry(UiText::GraphName, u"加速度グラフ", u"Acceleration graph"),
    Entry(UiText::MainVideoName, u"メイン映像", u"Main video"),
    Entry(UiText::SecondVideoName, u"サブ映像", u"Second video"),
    Entry(UiText::ToolBarName, u"操作ボタン", u"Controls"),
    Entry(UiText::VideoMenuName, u"映像メニュー", u"Video menu"),
    Entry(UiText::MapViewName, u"マップ表示", u"Map view"),
    Entry(UiText::LogoName, u"ロゴ", u"Logo"),
    Entry(UiText::DateTimeName, u"日付と時刻", u"Date and time"),
    Entry(UiText::SpeedName, u"速度", u"Speed"),
    Entry(UiText::VoltageName, u"電圧", u"Voltage"),
    Entry(UiText::GpsName, u"GPS受信状態", u"GPS reception"),
    Entry(UiText::RecordingKindName, u"録画の種類", u"Recording type"),
    Entry(UiText::StatusMarkName, u"録画状態", u"Recording status"),
    Entry(UiText::DriveListName, u"ドライブ", u"Drives"),
    Entry(UiText::FolderFieldName, u"フォルダーのパス", u"Folder path"),
    Entry(UiText::FileFieldName, u"ファイルのパス", u"File path"),
    Entry(UiText::FrontTotalName, u"フロントカメラの合計サイズ", u"Front camera total size"),
    Entry(UiText::RearTotalName, u"リヤカメラの合計サイズ", u"Rear camera total size"),
    Entry(UiText::VersionTextName, u"バージョン", u"Version"),
    Entry(UiText::NoticeTextName, u"お知らせ", u"Notice"),
    Entry(UiText::MessageTextName, u"メッセージ", u"Message"),
    Entry(UiText::GraphClickHint, u"左クリックで前のイベント、右クリックで次のイベントへ移動します", u"Left-click goes to the previous event, right-click to the next one"),
    Entry(UiText::ZoomClickHint, u"クリックした場所を拡大します", u"Zooms in where you click"),
    Entry(UiText::SelectionHint, u"チェックしたファイルが対象になります", u"Only the ticked files are used"),
    Entry(UiText::DialogCloseTip, u"閉じる", u"Close"),
    Entry(UiText::FilterContinuousTip, u"常時録画を表示する", u"Show continuous recordings"),
    Entry(UiText::FilterImpactTip, u"衝撃録画を表示する", u"Show impact recordings"),
    Entry(UiText::FilterManualTip, u"マニュアル録画を表示する", u"Show manual recordings"),
    Entry(UiText::FilterParkingTip, u"駐車録画を表示する", u"Show parking recordings"),
    Entry(UiText::FilterParkingImpactTip, u"駐車衝撃録画を表示する", u"Show parking impact recordings"),
    Entry(UiText::FilterApproachingTip, u"後続車接近録画を表示する", u"Show tailgating recordings"),
    Entry(UiText::AxisXTip, u"前後(X軸)のグラフを表示する", u"Show the front/back (X) graph"),
    Entry(UiText::AxisYTip, u"左右(Y軸)のグラフを表示する", u"Show the left/right (Y) graph"),
    Entry(UiText::AxisZTip, u"上下(Z軸)のグラフを表示する", u"Show the up/down (Z) graph"),
    Entry(UiText::KindImpactLegend, u"衝撃録画があります", u"Has impact recordings"),
    Entry(UiText::KindManualLegend, u"マニュアル録画があります", u"Has manual recordings"),
    Entry(UiText::KindParkingLegend, u"駐車録画があります", u"Has parking recordings"),
    Entry(UiText::KindParkingImpactLegend, u"駐車衝撃録画があります", u"Has parking impact recordings"),
    Entry(UiText::KindSpeedCameraLegend, u"オービスの記録があります", u"Has speed camera records"),
    Entry(UiText::KindApproachingLegend, u"後続車接近録画があります", u"Has tailgating recordings"),
    Entry(UiText::SwitchDriveSupportTip, u"ドライブサポートのイベントをグラフとマップに表示する", u"Show drive support events on the graph and map"),
    Entry(UiText::SwitchEmergencyStopTip, u"緊急録画停止のイベントをグラフとマップに表示する", u"Show emergency stop events on the graph and map"),
    Entry(UiText::SwitchParkingImpactTip, u"駐車監視衝撃のイベントをグラフとマップに表示する", u"Show parking impact events on the graph and map"),
    Entry(UiText::SwitchSpeedingTip, u"速度超過のイベントをグラフとマップに表示する", u"Show speeding events on the graph and map"),
    Entry(UiText::SwitchApproachingTip, u"後続車接近のイベントをグラフとマップに表示する", u"Show tailgating events on the graph and map"),
    Entry(UiText::SourceSdCardTip, u"SDカードから読み込む", u"Read from an SD card"),
    Entry(UiText::SourceFolderTip, u"フォルダーから読み込む", u"Read from a folder"),
    Entry(UiText::SourceFileTip, u"ファイルを1つ開く", u"Open a single file"),
    Entry(UiText::BrowseFolderTip, u"フォルダーを選択する", u"Choose a folder"),
    Entry(UiText::BrowseFileTip, u"ファイルを選択する", u"Choose a file"),
    Entry(UiText::VehicleValue1, u"車両値1", u"Vehicle value 1"),
    Entry(UiText::VehicleValue2, u"車両値2", u"Vehicle value 2"),
    Entry(UiText::VehicleValue3, u"車両値3", u"Vehicle value 3"),
    Entry(UiText::VehicleValue4, u"車両値4", u"Vehicle value 4"),
    Entry(UiText::VehicleValue5, u"車両値5", u"Vehicle value 5"),
    Entry(UiText::VehicleValueNone, u"表示しない", u"Don't show"),
    Entry(UiText::GaugeSlot1, u"メーター1", u"Gauge 1"),
    Entry(UiText::GaugeSlot2, u"メーター2", u"Gauge 2"),
    Entry(UiText::GaugeSlot3, u"メーター3", u"Gauge 3"),
    // Event list, key sheet and position time
    Entry(UiText::MenuEventList, u"イベント一覧…", u"Event list…"),
    Entry(UiText::MenuKeySheet, u"キー操作一覧…", u"Keyboard shortcuts…"),
    Entry(UiText::EventListTitle, u"イベント一覧", u"Event list"),
    Entry(UiText::EventScopeGroup, u"このグループ", u"This group"),
    Entry(UiText::EventScopeCard, u"カード全体", u"Whole card"),
    Entry(UiText::EventKindAll, u"すべての種類", u"All kinds"),
    Entry(UiText::EventMinPeak, u"最小G", u"Min. G"),
    Entry(UiText::EventSearchButton, u"検索", u"Search"),
    Entry(UiText::EventCancelButton, u"中止", u"Stop"),
    Entry(UiText::EventOpenButton, u"開く", u"Open"),
    Entry(UiText::EventColumnTime, u"日時", u"Date/time"),
    Entry(UiText::EventColumnKind, u"種類", u"Kind"),
    Entry(UiText::EventColumnPeak, u"最大G", u"Peak G"),
    Entry(UiText::EventColumnSpeed, u"速度", u"Speed"),
    Entry(UiText::EventColumnPosition, u"位置", u"Position"),
    Entry(UiText::EventColumnRecording, u"録画ファイル", u"Recording"),
    Entry(UiText::EventColumnFrame, u"フレーム", u"Frame"),
    Entry(UiText::EventCountFormat, u"%1件のイベント（%2件の録画）", u"Events: %1 (recordings: %2)"),
    Entry(UiText::EventSearchingFormat, u"検索中… %1 / %2", u"Searching… %1 / %2"),
    Entry(UiText::EventSearchCancelled, u"検索を中止しました", u"Search stopped"),
    Entry(UiText::EventNotFound, u"このイベントの録画が見つかりません", u"The recording of this event cannot be found"),
    Entry(UiText::KeySheetTitle, u"キー操作一覧", u"Keyboard shortcuts"),
    Entry(UiText::KeyColumn, u"キー", u"Key"),
    Entry(UiText::KeyActionColumn, u"操作", u"Action"),
    Entry(UiText::KeyPlayPause, u"再生 / 一時停止", u"Play / pause"),
    Entry(UiText::KeyStopToStart, u"停止して先頭へ", u"Stop and go to the start"),
    Entry(UiText::KeyPreviousRecording, u"前の録画", u"Previous recording"),
    Entry(UiText::KeyNextRecording, u"次の録画", u"Next recording"),
    Entry(UiText::KeyStepBack, u"1フレーム戻る（一時停止中）", u"Back one frame (while paused)"),
    Entry(UiText::KeyStepForward, u"1フレーム進む（一時停止中）", u"Forward one frame (while paused)"),
    Entry(UiText::KeySlower, u"再生速度を下げる（x0.25まで）", u"Slower (down to x0.25)"),
    Entry(UiText::KeyFaster, u"再生速度を上げる（x4まで）", u"Faster (up to x4)"),
    Entry(UiText::KeyNormalSpeed, u"再生速度をx1に戻す", u"Back to normal speed (x1)"),
    Entry(UiText::KeyPreviousEvent, u"前のイベント", u"Previous event"),
    Entry(UiText::KeyNextEvent, u"次のイベント", u"Next event"),
    Entry(UiText::KeyBack10, u"10秒戻る", u"Back 10 seconds"),
    Entry(UiText::KeyForward10, u"10秒進む", u"Forward 10 seconds"),
    Entry(UiText::KeyFullScreen, u"全画面表示の切替", u"Full screen on/off"),
    Entry(UiText::KeyLeaveFullScreen, u"全画面表示を終わる", u"Leave full screen"),
    Entry(UiText::KeySnapshot, u"静止画を保存", u"Save a still image"),
    Entry(UiText::KeyJoin, u"録画を結合", u"Join recordings"),
    Entry(UiText::KeyZoom, u"拡大表示", u"Zoom"),
    Entry(UiText::KeyMirror, u"正像 / 鏡像", u"Normal / mirrored"),
    Entry(UiText::KeyMapSwitch, u"マップ表示の切替", u"Map on/off"),
    Entry(UiText::KeyBrowse, u"参照（カード・フォルダ・ファイルを開く）", u"Browse (open a card, folder or file)"),
    Entry(UiText::KeyDelete, u"録画を削除", u"Delete recordings"),
    Entry(UiText::KeySettings, u"設定", u"Settings"),
    Entry(UiText::KeyCsvList, u"録画一覧をCSVで保存", u"Save the recording list as CSV"),
    Entry(UiText::KeyViewSwitch, u"前後カメラの表示切替", u"Swap front and rear cameras"),
    Entry(UiText::KeyEventList, u"イベント一覧", u"Event list"),
    Entry(UiText::KeyKeySheet, u"キー操作一覧", u"Keyboard shortcuts"),
    Entry(UiText::PositionTimeName, u"経過時間 / 録画時間", u"Elapsed / length"),
    // Telemetry export from the viewer
    Entry(UiText::MenuTelemetryExport, u"走行データを書き出す…", u"Export drive data…"),
    Entry(UiText::TelemetryExportTitle, u"走行データの書き出し", u"Export drive data"),
    Entry(UiText::TelemetryFormatLabel, u"形式", u"Format"),
    Entry(UiText::TelemetryScopeLabel, u"範囲", u"Range"),
    Entry(UiText::TelemetryScopeRecording, u"この録画", u"This recording"),
    Entry(UiText::TelemetryZoneLabel, u"時刻のUTCとの時差", u"Time offset from UTC"),
    Entry(UiText::TelemetryZoneComputer, u"このコンピューターの設定", u"This computer's setting"),
    Entry(UiText::TelemetryNotWritten, u"走行データを書き出せませんでした。", u"The drive data could not be written."),
    // Clip export from the viewer
    Entry(UiText::MenuClipExport, u"この場面を書き出す…", u"Export this scene…"),
    Entry(UiText::ClipNotWritten, u"場面を書き出せませんでした。", u"The scene could not be exported."),
    Entry(UiText::ClipNoMoment, u"この場面の時刻がわかりません。", u"The time of this scene is unknown."),
    // The source dialog: the folder field names a card (or a copy of one)
    Entry(UiText::SourceCardFound, u"SDカードのフォルダーです。SDカードとして開きます。", u"This is an SD card folder. It opens as an SD card."),
    // The clip dialog
    Entry(UiText::ClipExportTitle, u"この場面を書き出す", u"Export this scene"),
    Entry(UiText::ClipBeforeLabel, u"場面の前", u"Before the scene"),
    Entry(UiText::ClipAfterLabel, u"場面の後", u"After the scene"),
    Entry(UiText::ClipFolderLabel, u"保存先", u"Save to"),
    Entry(UiText::ClipSecondsSuffix, u" 秒", u" s"),
    Entry(UiText::ClipOverlayBox, u"時刻・速度・位置を重ねた前方映像も作る（時間がかかります）", u"Also make a front video with time, speed and position (takes a while)"),
    // Join: the folder chosen cannot take the joined files
    Entry(UiText::JoinTargetIsCardFolder, u"SDカードの録画フォルダーには保存できません。別のフォルダーを選択してください。", u"The SD card's recording folders cannot take the files. Please choose another folder."),
    Entry(UiText::JoinTargetHoldsSources, u"選択したフォルダーに連結する動画ファイルがあります。別のフォルダーを選択してください。", u"The chosen folder holds recordings being joined. Please choose another folder."),
    // The map page
    Entry(UiText::MapOfflineBanner, u"背景の地図の表示にはインターネット接続が必要です", u"The background map needs an internet connection"),
    // The clip export beside playback: the video menu's item while it runs,
    // the badge in the title band, the refusal and the question on quitting
    Entry(UiText::MenuClipExportStop, u"場面の書き出しを中止", u"Stop exporting the scene"),
    Entry(UiText::ClipExportProgress, u"場面を書き出し中 %1%", u"Exporting the scene %1%"),
    Entry(UiText::ClipExportBusy, u"場面を書き出しています。\n書き出しが終わるか中止してから、もう一度操作してください。", u"A scene is being exported.\nTry again when it has finished or has been stopped."),
    Entry(UiText::ClipExportQuitQuestion, u"場面を書き出しています。\n書き出しを中止して終了しますか？", u"A scene is being exported.\nStop the export and quit?"),
    Entry(UiText::ClipExportStopTip, u"書き出しを中止", u"Stop the export"),
};
// clang-format on

constexpr std::size_t kEntryCount = sizeof(kEntries) / sizeof(kEntries[0]);

// Text by number; every number below kUiTextCount has exactly one entry.
constexpr std::array<std::u16string_view, kUiTextCount> IndexByNumber(int column) {
    // Value-initialised, so every slot starts as an empty view; a slot no entry reached would stay
    // empty, which EveryNumberOnce rules out for the table that is used.
    std::array<std::u16string_view, kUiTextCount> byNumber{};
    for (const UiTextEntry& entry : kEntries) {
        // The enum value is the index, so the table's order in source does not matter. A second
        // entry with the same id would overwrite the first here without any sign, which is why the
        // duplicate check below runs as well.
        byNumber[static_cast<std::size_t>(entry.id)] = entry.columns[column];
    }
    // Returned by value and used only to initialise the constexpr kByNumber, so all of this runs
    // during compilation.
    return byNumber;
}

// Passes only when all three hold: every id is between 0 and kUiTextCount - 1, no id appears
// twice, and the table has exactly kUiTextCount entries. Together these mean each slot of
// kByNumber is filled exactly once.
constexpr bool EveryNumberOnce() {
    std::array<int, kUiTextCount> seen{};
    for (const UiTextEntry& entry : kEntries) {
        const int number = static_cast<int>(entry.id);
        // The range test comes first, so seen is never indexed outside its bounds. seen[number]++
        // yields the old count: the first entry with an id sees 0 and passes, and a second one
        // sees 1 and fails.
        if (number < 0 || number >= kUiTextCount || seen[number]++ != 0) {
            return false;
        }
    }
    // With no duplicates and no ids out of range, an equal count proves no number is left without
    // an entry. For example, with kUiTextCount = 3 and entries only for 0 and 2, the count is 2,
    // not 3, and the check fails.
    return kEntryCount == kUiTextCount;
}

// Adding a UiText value without a table entry, or listing an id twice, stops the build here with
// this message instead of leaving an empty or shadowed text to be found at run time.
static_assert(EveryNumberOnce(), "each UI text number below kUiTextCount needs exactly one entry");

// Built entirely at compile time, with one row per column indexed by the enum number; Text and
// FindUiText read only this, never kEntries. The views point into string literals, which live for
// the whole program, so they never dangle.
constexpr std::array<std::array<std::u16string_view, kUiTextCount>, kUiTextColumns> kByNumber = {
    IndexByNumber(0), IndexByNumber(1)};

// The column used by the one-argument Text; it starts at 0, the first text of each entry. Being
// atomic, it may be read and changed from different threads without a data race. The relaxed order
// orders no other memory, so only this value is shared, not any state a caller sets up alongside
// it.
std::atomic<int> selectedColumn{0};

QString ToQString(std::u16string_view text) {
    // The length is taken from the view, so no terminator is needed; the UTF-16 code units are
    // copied into a new QString on every call.
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The table in source order, not by number, for callers that need every entry with both of its
// texts. The span views static data, so it stays valid for the whole run.
std::span<const UiTextEntry> UiTextEntries() {
    return kEntries;
}

int UiTextColumnFor(const QLocale& locale) {
    // Only the language is compared: a Japanese locale gets the Japanese column whatever its
    // country, and every other language gets the English one.
    return locale.language() == QLocale::Japanese ? kJapaneseColumn : kEnglishColumn;
}

void SelectUiTextColumn(int column) {
    // A column outside 0 to kUiTextColumns - 1 is ignored and the previous choice kept, so
    // SelectedUiTextColumn only ever returns a valid column and Text never hits its empty fallback
    // through it.
    if (column >= 0 && column < kUiTextColumns) {
        selectedColumn.store(column, std::memory_order_relaxed);
    }
}

int SelectedUiTextColumn() {
    // Relaxed load to match the store; a thread reads either the old or the new column, never a
    // torn value.
    return selectedColumn.load(std::memory_order_relaxed);
}

QString Text(UiText id) {
    // Uses the column last passed to SelectUiTextColumn, or column 0 when none has been chosen
    // yet.
    return Text(id, SelectedUiTextColumn());
}

QString Text(UiText id, int column) {
    const int number = static_cast<int>(id);
    // An id cast from a number outside the enum, or a column such as -1, gives an empty QString
    // rather than reading outside kByNumber. Because the static_assert guarantees every slot is
    // filled, an empty result means only a bad argument.
    if (number < 0 || number >= kUiTextCount || column < 0 || column >= kUiTextColumns) {
        return {};
    }
    // Example: with column 0 selected, Text(UiText::Completed) gives "完了しました。"; with column 1 it
    // gives "Completed.".
    return ToQString(kByNumber[column][number]);
}

// Searches only the first column, in number order, for an exact match with no trimming or case
// folding. The first hit wins, so a text shared by several ids, such as "再生" for PlayTip and
// MenuPlay, returns the lowest-numbered one. A text that appears only in the second column, such
// as "Play", is not found, but one written alike in both columns, such as "OK", is.
std::optional<UiText> FindUiText(QStringView text) {
    // The view borrows the caller's UTF-16 buffer, which stays alive for the whole call, so
    // nothing is copied.
    const std::u16string_view wanted(text.utf16(), static_cast<std::size_t>(text.size()));
    for (int number = 0; number < kUiTextCount; ++number) {
        // Comparing string views compares length and code units, so a text that matches only a
        // prefix of a stored one, such as "再", does not match "再生".
        if (kByNumber[0][number] == wanted) {
            return static_cast<UiText>(number);
        }
    }
    // Also returned for an empty argument, since every first-column text in the table has at least
    // one character.
    return std::nullopt;
}

} // namespace kv
