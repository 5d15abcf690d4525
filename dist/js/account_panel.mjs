// The account panel: who is signed in (sondrel_session), signing in
// (sondrel_login) and out (sondrel_logout), the password change
// (sondrel_change_password), and opening an account: the public catalogue
// (sondrel_public_catalog, reused for 5 minutes), the form
// (sondrel_register) with each error shown beside its field, the code
// (sondrel_register_verify) and a new code (sondrel_register_resend) once
// the program's wait is over. Each session read is handed on (onSession);
// a sign-out is told at once (onSignOut), since the program ends the
// session before it tells the service, which may take long to answer on a
// poor link. Every answer and error is shown as the
// program words it, in the page's language; after a change of language the
// session is asked for again, and an error that cannot be asked for again
// (a refused sign-in) is worded by the page instead. The header's chip
// names whoever the panel shows signed in.
//
// When the program finds that the service has ended the session (it
// refused the refresh, or a request again after one), the page hears
// "session-ended" and the panel shows nobody signed in at once, with the
// sign-in form, without asking again; it is told on (onSessionEnded), not
// as a session read: an answer being written goes on, since the program
// ends it itself and says why. A session read asked before that end and
// answered after it, still finding someone signed in, is older than the
// end and is not shown. A sign-in's answer always is: the program sends an
// older session's end before the answer of a sign-in made after it.
import { byId, clear, el, showMessage } from "./dom.mjs";
import { programText, setLiveText, t } from "./i18n.mjs";
import { errorText } from "./bridge.mjs";
import { showUnavailable } from "./unavailable.mjs";
import { isAssistantSignInPrompt } from "./sign_in_prompt.mjs";
import { createCatalogue } from "./public_catalogue.mjs";
import {
  ACCOUNT_LANGUAGES, countryChoices, fieldErrorOf, loginArgs, passwordArgs, signupArgs, trialText, userName,
} from "./account.mjs";

const SIGNUP_FIELDS = ["email", "password", "country", "terms", "code"];

// `clock` (its `now` in ms and setTimeout) paces the wait for a new code.
const SYSTEM_CLOCK = {
  get now() {
    return Date.now();
  },
  setTimeout: (fn, ms) => setTimeout(fn, ms),
};

// The session as shown once the service has ended it.
function endedSession(shown) {
  return {
    signedIn: false, backendUrl: shown ? shown.backendUrl : "", user: null, mustChangePassword: false,
    message: null, signedOutDevices: [],
  };
}

export function createAccountPanel(invoke, {
  language, onSession, onSessionEnded = () => {}, onSignOut = () => {}, clock = SYSTEM_CLOCK,
}) {
  const loginForm = byId("login-form");
  const passwordForm = byId("password-form");
  const signupForm = byId("signup-form");
  const verifyForm = byId("verify-form");
  let session = null;
  let endings = 0; // the ends of the session heard so far
  let catalogue = null;
  const askCatalogue = createCatalogue(invoke, clock);
  // The address a code was sent to, and when a new one may be asked for.
  let pending = null;
  let ticking = null;
  signupForm.hidden = true;
  verifyForm.hidden = true;

  const message = (text, isError) => showMessage(byId("account-message"), text, isError);

  // The program's error for a command asked in `worded`; `key` names what
  // failed, for when the page's language has changed since.
  const refusal = (text, worded, key) => programText(text, worded, () => t(key), language);

  function fieldErrors(error, worded, key) {
    for (const field of SIGNUP_FIELDS) showMessage(byId("signup-error-" + field), "", true);
    if (!error) return;
    const { field, message: text } = fieldErrorOf(error);
    const target = field && SIGNUP_FIELDS.includes(field) ? byId("signup-error-" + field) : null;
    if (target) showMessage(target, refusal(text, worded, "signup.fieldRefused"), true);
    else showMessage(byId(pending ? "verify-message" : "signup-message"), refusal(text, worded, key), true);
  }

  function renderSession() {
    const signedIn = Boolean(session && session.signedIn);
    byId("account-status").textContent = signedIn
      ? t("account.signedInAs", { name: userName(session.user) })
      : t("account.signedOut");
    byId("account-chip").textContent = signedIn ? userName(session.user) : t("account.chipSignedOut");
    const notes = [];
    if (session && session.message) {
      notes.push(isAssistantSignInPrompt(session.message) ? t("assistant.signIn") : session.message);
    } else if (session && !signedIn) {
      notes.push(t("assistant.signIn"));
    }
    if (session && Array.isArray(session.signedOutDevices) && session.signedOutDevices.length) {
      notes.push(t("account.signedOutDevices", { names: session.signedOutDevices.join(", ") }));
    }
    showMessage(byId("account-note"), notes.join(" "), false);
    byId("account-signed-in").hidden = !signedIn;
    const signingUp = !signupForm.hidden || !verifyForm.hidden;
    loginForm.hidden = signedIn || signingUp;
  }

  function renderCountries() {
    const chosen = signupForm.elements.country.value;
    const select = clear(signupForm.elements.country);
    for (const [code, name] of countryChoices(catalogue)) select.appendChild(el("option", { text: name, attrs: { value: code } }));
    if (chosen) select.value = chosen;
    const trial = trialText(catalogue);
    showMessage(byId("signup-trial"), trial ? t("signup.trial", { text: trial }) : "", false);
  }

  function renderResend() {
    const button = byId("signup-resend");
    const wait = pending ? Math.ceil((pending.resendAt - clock.now) / 1000) : 0;
    button.disabled = wait > 0;
    button.textContent = wait > 0 ? t("signup.resendIn", { seconds: wait }) : t("signup.resend");
    if (wait > 0 && !ticking) {
      ticking = clock.setTimeout(() => {
        ticking = null;
        renderResend();
      }, 1000);
    }
  }

  function adopt(answer) {
    session = answer;
    renderSession();
    onSession(session);
  }

  function showSignup(which) {
    signupForm.hidden = which !== "form";
    verifyForm.hidden = which !== "code";
    if (which !== "code") pending = null;
    renderSession();
  }

  function codeSent(email, timers) {
    pending = { email, resendAt: clock.now + timers.resendAfterSeconds * 1000 };
    const minutes = Math.round(timers.expiresInSeconds / 60);
    setLiveText(byId("verify-info"), () => t("signup.codeSent", { email: email.trim(), minutes }));
    showSignup("code");
    renderResend();
  }

  async function load() {
    const heard = endings;
    try {
      const answer = await invoke("sondrel_session", { language: language() });
      if (!(heard !== endings && answer && answer.signedIn)) adopt(answer);
      showUnavailable("account-unavailable", null);
    } catch (error) {
      showUnavailable("account-unavailable", errorText(error));
    }
  }

  // A command whose answer is the new session: once it is taken the
  // password fields are emptied and `done` is shown; an error stays beside
  // what was typed.
  async function changeSession(command, args, passwords, done, failedKey) {
    try {
      adopt(await invoke(command, args));
      for (const field of passwords) field.value = "";
      message(done, false);
    } catch (error) {
      message(refusal(errorText(error), args.language, failedKey), true);
    }
  }

  loginForm.addEventListener("submit", (event) => {
    event.preventDefault();
    const { login, password } = loginForm.elements;
    return changeSession("sondrel_login", loginArgs(login.value, password.value, language()), [password], "", "account.signInFailed");
  });

  byId("logout").addEventListener("click", async () => {
    const worded = language();
    onSignOut();
    try {
      await invoke("sondrel_logout");
      message(() => t("account.signedOutNow"), false);
    } catch (error) {
      message(refusal(errorText(error), worded, "account.signOutFailed"), true);
    }
    await load();
  });

  passwordForm.addEventListener("submit", (event) => {
    event.preventDefault();
    const { currentPassword, newPassword } = passwordForm.elements;
    return changeSession(
      "sondrel_change_password", passwordArgs(currentPassword.value, newPassword.value, language()),
      [currentPassword, newPassword], () => t("account.passwordChanged"), "account.passwordNotChanged",
    );
  });

  byId("signup-open").addEventListener("click", async () => {
    message("", false);
    const worded = language();
    try {
      catalogue = await askCatalogue(worded);
    } catch (error) {
      message(refusal(errorText(error), worded, "signup.openFailed"), true);
      return;
    }
    if (!catalogue || !catalogue.signupEnabled) {
      message(() => t("signup.closed"), false);
      return;
    }
    renderCountries();
    const languages = clear(signupForm.elements.accountLanguage);
    for (const [code, name] of ACCOUNT_LANGUAGES) languages.appendChild(el("option", { text: name, attrs: { value: code } }));
    languages.value = language();
    fieldErrors(null);
    showMessage(byId("signup-message"), "", false);
    showSignup("form");
  });

  signupForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    const values = {};
    for (const name of ["email", "password", "fullname", "country", "accountLanguage"]) {
      values[name] = signupForm.elements[name].value;
    }
    values.terms = Boolean(signupForm.elements.terms.checked);
    fieldErrors(null);
    const worded = language();
    try {
      const timers = await invoke("sondrel_register", signupArgs(values, worded));
      signupForm.elements.password.value = "";
      codeSent(values.email, timers);
    } catch (error) {
      fieldErrors(error, worded, "signup.failed");
    }
  });

  verifyForm.addEventListener("submit", async (event) => {
    event.preventDefault();
    fieldErrors(null);
    showMessage(byId("verify-message"), "", false);
    const worded = language();
    try {
      const answer = await invoke("sondrel_register_verify", {
        email: pending.email, code: verifyForm.elements.code.value, language: worded,
      });
      verifyForm.elements.code.value = "";
      showSignup(null);
      adopt(answer);
    } catch (error) {
      fieldErrors(error, worded, "signup.codeRefused");
    }
  });

  byId("signup-resend").addEventListener("click", async () => {
    if (!pending) return;
    fieldErrors(null);
    showMessage(byId("verify-message"), "", false);
    const worded = language();
    try {
      codeSent(pending.email, await invoke("sondrel_register_resend", { email: pending.email, language: worded }));
    } catch (error) {
      fieldErrors(error, worded, "signup.resendFailed");
    }
  });

  byId("signup-back").addEventListener("click", () => showSignup(null));
  byId("verify-back").addEventListener("click", () => showSignup("form"));

  return {
    load,
    // The program found that the service has ended the session. Nothing
    // changes when the panel shows nobody signed in already (the end of a
    // session kept after a refused request is heard again at each request).
    sessionEnded() {
      endings += 1;
      if (!(session && session.signedIn)) return;
      session = endedSession(session);
      renderSession();
      onSessionEnded(session);
    },
    rerender() {
      renderSession();
      if (!signupForm.hidden) renderCountries();
      if (pending) renderResend();
    },
  };
}
