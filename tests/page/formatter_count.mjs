// Counts the date formatters the page makes: those made by name
// (Intl.DateTimeFormat) and those the engine makes for each toLocaleString,
// toLocaleDateString or toLocaleTimeString call of a date. Each holds a
// calendar, a time zone and number formats in native memory that the
// garbage collector does not see, so a drawing must not make one per time.
export async function formattersMadeBy(run) {
  const Original = Intl.DateTimeFormat;
  const methods = ["toLocaleString", "toLocaleDateString", "toLocaleTimeString"];
  const originals = methods.map((name) => Date.prototype[name]);
  let made = 0;
  Intl.DateTimeFormat = function DateTimeFormat(...args) {
    made += 1;
    return new Original(...args);
  };
  methods.forEach((name, i) => {
    Date.prototype[name] = function (...args) {
      made += 1;
      return originals[i].apply(this, args);
    };
  });
  try {
    await run();
  } finally {
    Intl.DateTimeFormat = Original;
    methods.forEach((name, i) => {
      Date.prototype[name] = originals[i];
    });
  }
  return made;
}
