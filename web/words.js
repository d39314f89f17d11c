// The page's words, in one place, so that another language can be added
// beside English, and the few helpers that put numbers into them.
'use strict';

(function (d88) {
  // Every word of the page. {name} marks are filled in by say().
  const kWords = {
    en: {
      pageTitle: 'd88tools: D88 floppy-disk images in the browser',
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
  };
  const words = kWords.en;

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

  Object.assign(d88, { words, say, count, hex });
})(self.d88page || (self.d88page = {}));
