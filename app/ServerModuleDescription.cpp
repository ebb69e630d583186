#include "app/ServerModuleDescription.h"

namespace zel {

// Kept in the stored text shape; folders are written with "\" as stored and normalised on reading.
const char kZelServerModuleDescription[] = R"(object ZelServerModule: TZelServerModule
  FilesFolder = 'files\'
  TempFolder = 'temp\'
  Title = 'New Application'
  BGColor = 8404992
  BGColorLogin = clWhite
  CharSet = 'utf-8'
  SuppressErrors = []
  UnavailableErrMsg = 'Communication Error'
  LoadingMessage = 'Loading...'
  Bindings = <>
  ServerMessages.ExceptionTemplate.Strings = (
    '<html>'
    '<body bgcolor="#dfe8f6">'
    '<p style="text-align:center;color:#A05050">An Exception has occured in application:</p>'
    '<p style="text-align:center;color:#0000A0">[###message###]</p>'
    '<p style="text-align:center;color:#A05050"><a href="[###url###]">Restart application</a></p>'
    '</body>'
    '</html>')
  ServerMessages.InvalidSessionTemplate.Strings = (
    '<html>'
    '<body bgcolor="#dfe8f6">'
    '<p style="text-align:center;color:#0000A0">[###message###]</p>'
    '<p style="text-align:center;color:#A05050"><a href="[###url###]">Restart application</a></p>'
    '</body>'
    '</html>')
  ServerMessages.InvalidSessionMessage = 'Invalid session or session Timeout.'
  ServerMessages.TerminateTemplate.Strings = (
    '<html>'
    '<body bgcolor="#dfe8f6">'
    '<p style="text-align:center;color:#0000A0">[###message###]</p>'
    '<p style="text-align:center;color:#A05050"><a href="[###url###]">Restart application</a></p>'
    '</body>'
    '</html>')
  ServerMessages.TerminateMessage = 'Web session terminated.'
  Compression.MinTextSize = 512
  SSL.SSLOptions.RootCertFile = 'root.pem'
  SSL.SSLOptions.CertFile = 'cert.pem'
  SSL.SSLOptions.KeyFile = 'key.pem'
  SSL.SSLOptions.Method = sslvTLSv1_1
  SSL.SSLOptions.SSLVersions = [sslvTLSv1_1]
  SSL.SSLOptions.Mode = sslmUnassigned
  SSL.SSLOptions.VerifyMode = []
  SSL.SSLOptions.VerifyDepth = 0
  ConnectionFailureRecovery.ErrorMessage = 'Connection Error'
  ConnectionFailureRecovery.RetryMessage = 'Retrying...'
  HTTPServerOptions.KeepAlive = False
end
)";

}  // namespace zel
