// The page's words, in one place, so that another language can be added
// beside English, and the few helpers that put numbers into them.
'use strict';

(function (d88) {
  // Every word of the page. {name} marks are filled in by say().
  const kWords = {
    en: {
      pageTitle: 'd88tools: D88 floppy-disk images in the browser',
      languages: 'Language',
      skip: 'Skip to the page',
      title: 'd88tools',
      subtitle: 'd88info and d88cut for D88 floppy-disk images, in your browser',
      privacy: 'Nothing leaves this machine: the page makes no connection, and the image is read only here, in this browser.',
      openHeading: 'Image',
      chooseLabel: 'Choose a D88 image (any name or extension), or drop one anywhere on this page',
      dropHere: 'Drop the image to read it',
      loading: 'Reading {name}…',
      running: 'Running {what}…',
      loaded: '{name}: {size} bytes',
      tooLarge: '{name} is {size} bytes: this page takes images of up to {limit} bytes. The command-line d88info and d88cut read it.',
      noRoom: '{name} is {size} bytes, more than this page has room for now. The command-line d88info and d88cut read it.',
      unreadable: '{name} cannot be read: {reason}',
      noFile: 'No file was dropped.',
      onlyFirst: '{count} files were dropped: only the first, {name}, is read.',
      thePage: 'the page',
      notStarted: '{program} could not be started: {reason}',
      stopped: '{program} stopped before its end: {reason}',
      reportHeading: 'Report',
      diskLabel: 'Disk',
      diskOption: 'Disk {index}',
      factsHeading: 'Disk {index}',
      factOffset: 'Offset',
      factSize: 'Size',
      factMedia: 'Media',
      factProtect: 'Write-protected',
      factName: 'Name',
      factTracks: 'Tracks present',
      factLayout: 'Layout',
      yes: 'yes',
      no: 'no',
      warningsHeading: 'Warnings',
      noWarnings: 'd88info gives no warning for this disk.',
      // How d88info's text report begins a warning line in this language.
      warningPrefix: 'warning: ',
      // A track's state as the JSON report words it, in the list of tracks.
      trackState: { listed: 'listed', empty: 'empty', absent: 'absent' },
      textReport: 'The report as d88info writes it',
      verdictHeading: 'Not read as a D88 image',
      pictureHeading: 'Picture of disk {index}',
      pictureHint: 'Select a track, in the picture or in the list of tracks, to see its sector headers.',
      pictureNone: 'd88info drew no picture: {reason}',
      pictureKeys: 'In the picture, the arrow keys move from sector to sector and from track to track, and Enter opens the one selected.',
      pictureWords: 'The picture in words',
      savePicture: 'Save the picture (SVG)',
      tracksHeading: 'Tracks',
      columnTrack: 'Track',
      columnState: 'State',
      columnSectors: 'Sectors',
      columnFirstId: 'First ID',
      columnWarnings: 'Warnings',
      tracksKeys: 'In the list of tracks, the arrow keys move from track to track, Home and End to the first and the last, and Enter opens the one selected.',
      trackButton: 'Track {index}',
      sectorsNoted: '{count} ({notes})',
      sectorsSameAs: 'the same headers as track {track}, which starts there too',
      sectorsWith: '{count} listed with track {track}',
      sectorsWithDisk: '{count} listed with disk {disk}, track {track}',
      firstWith: 'listed with track {track}',
      firstWithDisk: 'listed with disk {disk}, track {track}',
      trackHeading: 'Track {track} of disk {disk}',
      sectorsLabel: 'Sectors of track {track}: select one to see its data in hex',
      sectorsKeys: 'Among the sectors, the arrow keys move from sector to sector, Home and End to the first and the last, and Enter shows the one selected.',
      sectorButton: '{position} (R{r})',
      sectorButtonNoId: '{position}',
      dumpHeading: 'Sector {position} of track {track}',
      cutHeading: 'The twenty files',
      cutButton: 'Cut the twenty files',
      cutIntro: 'd88cut cuts its twenty files out of the first disk of the image.',
      cutLog: 'What d88cut wrote',
      filesHeading: 'Files cut',
      saveFile: 'Save {name}',
      saveZip: 'Save all as one ZIP',
      fsHeading: 'Files',
      fsIntro: 'The files that the disk\'s own directory names, as d88info --files lists them; d88cut --files cuts those of the first disk.',
      fsFound: 'Disk {index}: {kind}',
      fsNone: 'Disk {index}: no file system recognised',
      fsGeometry: '{cylinders} cylinders, {heads} heads, {sectors} sectors of {size} bytes a track',
      fsNoFiles: 'Its directory names no file.',
      fsListLabel: 'The files of disk {index}',
      fsSize: '{size} bytes',
      fsEntry: '{path}: {facts}',
      fsEntryShort: '{path}: {facts}; not whole: {reason}',
      fsCutHeading: 'Cut by the directory',
      fsCutIntro: 'd88cut --files cuts every file that the first disk\'s directory names, into folders as the disk keeps them.',
      fsCutButton: 'Cut the files of disk 0',
      fsCutFiles: 'Files cut by the directory',
      fsCutLog: 'What d88cut --files wrote',
      fsZip: 'Save all as one ZIP, with their folders',
      saveHeading: 'Save',
      saveRaw: 'Save disk {index} as a raw image',
      saveJson: 'Save the JSON report',
      saved: '{name} is handed to the browser to save ({size} bytes).',
      exitStatus: '{program} ended with exit status {status}: {meaning}',
      // The meaning of an exit status depends on what the program was
      // asked to do: d88cut's cut of the twenty files or by the directory,
      // d88info's report (text, JSON or picture), d88info's raw image of a
      // disk.
      status: {
        cut: {
          0: 'every file was cut whole.',
          1: 'nothing was cut: the image could not be opened, or it holds no disk.',
          2: 'the cut ran, but at least one file came up short or could not be written: see the messages.',
        },
        files: {
          0: 'every file was cut whole.',
          1: 'nothing was cut: the image could not be opened, or its first disk holds no file system that d88cut reads.',
          2: 'the cut ran, but at least one file came up short or could not be written: see the messages.',
        },
        report: {
          0: 'the image could be read.',
          1: 'the image could not be read as a D88 image: see the messages.',
          2: 'the report gave a warning: see the messages.',
        },
        raw: {
          0: 'the bytes of the disk were written as stored.',
          1: 'nothing was saved: d88info wrote no raw image of this disk; see its messages.',
          2: 'sectors or tracks were filled in: see the messages.',
        },
      },
      trackLabel: '{text}: track {index}',
      fileWhole: 'whole, {size} bytes',
      fileShort: '{size} bytes, short: {message}',
      fileNotWritten: '{name}: not written: {message}',
      statusOther: 'a status that this page does not know.',
      footer: 'd88tools {version}: d88info and d88cut, built for the browser from the same source.',
    },
    ja: {
      pageTitle: 'd88tools：ブラウザで読む D88 フロッピーディスクイメージ',
      languages: '言語',
      skip: '本文へ移動します',
      title: 'd88tools',
      subtitle: 'D88 フロッピーディスクイメージのための d88info と d88cut を、ブラウザで使えます',
      privacy: 'データはこのマシンから出ません。このページはどこにも接続せず、ディスクイメージはこのブラウザの中だけで読みます。',
      openHeading: 'ディスクイメージ',
      chooseLabel: 'D88 イメージを選ぶか（名前と拡張子は問いません）、このページのどこかにドロップしてください',
      dropHere: 'ドロップするとディスクイメージを読みます',
      loading: '{name} を読んでいます…',
      running: '{what} を実行しています…',
      loaded: '{name}：{size} バイト',
      tooLarge: '{name} は {size} バイトです。このページが読めるのは {limit} バイトまでのディスクイメージです。コマンドラインの d88info と d88cut なら読めます。',
      noRoom: '{name} は {size} バイトで、このページに今ある空きより大きすぎます。コマンドラインの d88info と d88cut なら読めます。',
      unreadable: '{name} を読めません：{reason}',
      noFile: 'ファイルがドロップされませんでした。',
      onlyFirst: '{count} 個のファイルがドロップされました。読むのは最初の {name} だけです。',
      thePage: 'このページ',
      notStarted: '{program} を起動できませんでした：{reason}',
      stopped: '{program} は最後まで実行されずに止まりました：{reason}',
      reportHeading: 'レポート',
      diskLabel: 'ディスク',
      diskOption: 'ディスク {index}',
      factsHeading: 'ディスク {index}',
      factOffset: 'オフセット',
      factSize: 'サイズ',
      factMedia: 'メディア種別',
      factProtect: '書き込み禁止',
      factName: '名前',
      factTracks: '存在するトラック',
      factLayout: 'レイアウト',
      yes: 'はい',
      no: 'いいえ',
      warningsHeading: '警告',
      noWarnings: 'このディスクについて d88info の警告はありません。',
      warningPrefix: '警告: ',
      trackState: { listed: 'あり', empty: '空', absent: 'なし' },
      textReport: 'd88info が出力するレポート',
      verdictHeading: 'D88 イメージとして読めませんでした',
      pictureHeading: 'ディスク {index} の図',
      pictureHint: '図またはトラックの一覧でトラックを選ぶと、そのセクタヘッダを表示します。',
      pictureNone: 'd88info は図を描きませんでした：{reason}',
      pictureKeys: '図の中では、矢印キーでセクタからセクタへ、トラックからトラックへ移動し、Enter キーで選んだものを開きます。',
      pictureWords: '図の内容を文章で',
      savePicture: '図を保存（SVG）',
      tracksHeading: 'トラック',
      columnTrack: 'トラック',
      columnState: '状態',
      columnSectors: 'セクタ',
      columnFirstId: '最初の ID',
      columnWarnings: '警告',
      tracksKeys: 'トラックの一覧では、矢印キーでトラックからトラックへ、Home キーと End キーで最初と最後へ移動し、Enter キーで選んだものを開きます。',
      trackButton: 'トラック {index}',
      sectorsNoted: '{count}（{notes}）',
      sectorsSameAs: 'トラック {track} と同じヘッダで、そこから始まります',
      sectorsWith: 'トラック {track} に {count} 個を記載',
      sectorsWithDisk: 'ディスク {disk} のトラック {track} に {count} 個を記載',
      firstWith: 'トラック {track} に記載',
      firstWithDisk: 'ディスク {disk} のトラック {track} に記載',
      trackHeading: 'ディスク {disk} のトラック {track}',
      sectorsLabel: 'トラック {track} のセクタ：選ぶとそのデータを 16 進で表示します',
      sectorsKeys: 'セクタの中では、矢印キーでセクタからセクタへ、Home キーと End キーで最初と最後へ移動し、Enter キーで選んだものを表示します。',
      sectorButton: '{position}（R{r}）',
      sectorButtonNoId: '{position}',
      dumpHeading: 'トラック {track} のセクタ {position}',
      cutHeading: '20 個のファイル',
      cutButton: '20 個のファイルを切り出す',
      cutIntro: 'd88cut はディスクイメージの最初のディスクから 20 個のファイルを切り出します。',
      cutLog: 'd88cut の出力',
      filesHeading: '切り出したファイル',
      saveFile: '{name} を保存',
      saveZip: 'すべてを 1 つの ZIP で保存',
      fsHeading: 'ファイル',
      fsIntro: 'ディスク自身のディレクトリにあるファイルを、d88info --files の一覧のとおりに示します。d88cut --files は最初のディスクのファイルを切り出します。',
      fsFound: 'ディスク {index}：{kind}',
      fsNone: 'ディスク {index}：ファイルシステムが見つかりません',
      fsGeometry: '{cylinders} シリンダ、{heads} ヘッド、1 トラックに {size} バイトのセクタが {sectors} 個',
      fsNoFiles: 'ディレクトリにファイルはありません。',
      fsListLabel: 'ディスク {index} のファイル',
      fsSize: '{size} バイト',
      fsEntry: '{path}：{facts}',
      fsEntryShort: '{path}：{facts}。完全ではありません：{reason}',
      fsCutHeading: 'ディレクトリに従って切り出す',
      fsCutIntro: 'd88cut --files は最初のディスクのディレクトリにあるすべてのファイルを、ディスクにあるとおりのフォルダに切り出します。',
      fsCutButton: 'ディスク 0 のファイルを切り出す',
      fsCutFiles: 'ディレクトリに従って切り出したファイル',
      fsCutLog: 'd88cut --files の出力',
      fsZip: 'すべてをフォルダごと 1 つの ZIP で保存',
      saveHeading: '保存',
      saveRaw: 'ディスク {index} をベタイメージで保存',
      saveJson: 'JSON レポートを保存',
      saved: '{name} をブラウザに渡して保存します（{size} バイト）。',
      exitStatus: '{program} は終了ステータス {status} で終わりました：{meaning}',
      status: {
        cut: {
          0: 'すべてのファイルを完全に切り出しました。',
          1: '何も切り出していません。ディスクイメージを開けなかったか、ディスクがありません。',
          2: '切り出しは行いましたが、少なくとも 1 つのファイルが不完全か書き込めませんでした。メッセージを見てください。',
        },
        files: {
          0: 'すべてのファイルを完全に切り出しました。',
          1: '何も切り出していません。ディスクイメージを開けなかったか、最初のディスクに d88cut が読めるファイルシステムがありません。',
          2: '切り出しは行いましたが、少なくとも 1 つのファイルが不完全か書き込めませんでした。メッセージを見てください。',
        },
        report: {
          0: 'ディスクイメージを読めました。',
          1: 'D88 イメージとして読めませんでした。メッセージを見てください。',
          2: 'レポートに警告があります。メッセージを見てください。',
        },
        raw: {
          0: 'ディスクのバイトを記録のとおりに書き出しました。',
          1: '何も保存していません。d88info はこのディスクのベタイメージを書き出しませんでした。メッセージを見てください。',
          2: 'セクタまたはトラックを埋めました。メッセージを見てください。',
        },
      },
      trackLabel: '{text}：トラック {index}',
      fileWhole: '完全、{size} バイト',
      fileShort: '{size} バイト、不完全：{message}',
      fileNotWritten: '{name}：書き込んでいません：{message}',
      statusOther: 'このページが知らないステータスです。',
      footer: 'd88tools {version}：同じソースからブラウザ向けにビルドした d88info と d88cut です。',
    },
  };
  // The words in use: one object whose entries are replaced when the
  // language changes, so that every part of the page that holds it says
  // the new words from then on.
  const words = Object.assign({}, kWords.en);
  const kLanguages = ['en', 'ja'];
  // The locale the programs run under in each language.
  const kLocales = { en: 'C.UTF-8', ja: 'ja_JP.UTF-8' };
  const kRemembered = 'd88tools-language';
  let language = 'en';

  // The language chosen earlier in this visit, else the first of the
  // browser's languages that is Japanese or English.
  function startingLanguage() {
    try {
      const remembered = sessionStorage.getItem(kRemembered);
      if (kLanguages.includes(remembered)) return remembered;
    } catch (refused) {
      // Storage refused: the browser's language, as on a first visit.
    }
    for (const tag of navigator.languages || [navigator.language || '']) {
      const primary = String(tag).toLowerCase().split('-')[0];
      if (kLanguages.includes(primary)) return primary;
    }
    return 'en';
  }

  // Uses |chosen|'s words from now on; with |remember|, for the rest of
  // the visit too (in memory only, when the browser refuses storage).
  function setLanguage(chosen, remember) {
    language = kLanguages.includes(chosen) ? chosen : 'en';
    Object.assign(words, kWords[language]);
    if (!remember) return;
    try {
      sessionStorage.setItem(kRemembered, language);
    } catch (refused) {
      // Kept in memory for as long as the page is open.
    }
  }

  function currentLanguage() {
    return language;
  }

  function locale() {
    return kLocales[language];
  }

  function say(text, values) {
    return text.replace(/\{(\w+)\}/g, (all, name) =>
      values && values[name] !== undefined ? String(values[name]) : all);
  }

  // Made once, when the page opens: the first formatter of a language
  // loads that language's data, which takes longer than a report.
  const kNumbers = new Intl.NumberFormat('en-US');
  function count(number) {
    return kNumbers.format(Number(number));
  }

  function hex(number, digits) {
    return '0x' + Number(number).toString(16).padStart(digits, '0');
  }

  Object.assign(d88, { words, say, count, hex, startingLanguage, setLanguage, currentLanguage, locale });
})(self.d88page || (self.d88page = {}));
