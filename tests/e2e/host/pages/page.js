// Shows every message the host delivers, so a screenshot tells what arrived.
const log = document.getElementById('log');
window.chrome.webview.addEventListener('message', (event) => {
  const line = document.createElement('div');
  line.textContent = JSON.stringify(event.data);
  log.appendChild(line);
});
document.body.dataset.bridge = typeof window.chrome.webview.postMessage;
