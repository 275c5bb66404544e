// What the page holds between its requests, in one object that the modules import.

export const state = {
  lang: 'en',
  token: sessionStorage.getItem('ddhost-token') || '',
  connection: '',
  menu: null,
  logSince: 0,  // the next entry of the event log the page has not shown
  diagnosticsSince: 0,  // the same of the diagnostic log
  dataset: 'live',  // the tree the shown menu belongs to: 'live' or 'offline'
  running: false,
  trend: new Map(),  // variable name -> {label, unit, points: [{t, v}]}
  offlineSince: null,  // when the device was lost
  trendPaused: false,
  trendWindow: 120000,  // ms of the trend shown, up to the server's day of history
  deviceState: 'none',  // the device behind the live tree: none, connecting, uploading, online, ...
  methodLabels: {},  // method name -> the label its menu row shows
  compared: [],  // the differences to the file last compared with the device
  differences: [],  // the download's plan: what it writes, in order
  identity: { verdict: 'same', differences: [] },  // whose file it is, against the device
  comparedFile: null,  // the dataset file last compared, which a download sends
  beforeDownload: null,  // the device's values before a download written in part, to restore
};
