// A warm daylight gradient: hazy cream at the horizon, soft blue overhead, a glow round the sun.
in vec3 vFar;

uniform vec3 uCameraPosition;
uniform vec3 uSunDirection;
uniform vec3 uHorizonColor;
uniform vec3 uZenithColor;
uniform vec3 uBelowColor;

out vec4 fragColor;

void main() {
    vec3 dir = normalize(vFar - uCameraPosition);
    float up = clamp(dir.y, 0.0, 1.0);
    vec3 c = mix(uHorizonColor, uZenithColor, pow(up, 0.55));
    c = mix(c, uBelowColor, clamp(-dir.y * 4.0, 0.0, 1.0));
    float glow = pow(max(dot(dir, uSunDirection), 0.0), 48.0);
    c += vec3(1.0, 0.93, 0.75) * glow * 0.45;
    fragColor = vec4(min(c, vec3(1.0)), 1.0);
}
