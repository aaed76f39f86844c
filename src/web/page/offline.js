// The page offline: once it has loaded, it registers the service worker
// that keeps this build's files (service_worker.js), where the browser
// offers service workers (a secure context: https, or this machine).
export function keepForOffline() {
  if (!('serviceWorker' in navigator)) return;
  const register = () => navigator.serviceWorker.register('service_worker.js').catch(() => {});
  if (document.readyState === 'complete') register();
  else window.addEventListener('load', register, { once: true });
}
